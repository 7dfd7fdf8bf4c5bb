#!/usr/bin/env python3
"""export-age against Debian's age, which reads pass phrases only from a
terminal: each run of age goes through a pseudo-terminal that answers its
prompts. Arguments: vellumor-cli, age_read (our reader as a program), age.
With --slow, and only where VELLUMOR_SLOW_TESTS is set, a 1 GiB round trip
instead (about 3 GiB of disk)."""

import os
import pty
import random
import re
import subprocess
import sys
import tempfile
import unittest

CLI, AGE_READ, AGE = sys.argv[1:4]
SLOW = "--slow" in sys.argv[4:]
PASS = "old pass phrase"
# Beyond ASCII, so that both sides must take the UTF-8 bytes.
AGE_PASS = "new age pass phrase \u00fc"
# Around every edge of age's 64 KiB chunks.
LENGTHS = [0, 1, 15, 16, 17, 65535, 65536, 65537, 131072, 131073, (1 << 20) + 3]
# Our own files need no costly key: age takes any work factor up to 2^22.
LOW = ["--work-factor", "10"]
PROMPT = re.compile(rb"(?i)pass ?phrase[^\n]*: *$")


def on_terminal(args, answers, cwd=None):
    """Runs args on a pseudo-terminal, typing the next answer at each pass
    phrase prompt; returns the exit status and what the terminal showed."""
    pid, fd = pty.fork()
    if pid == 0:
        if cwd:
            os.chdir(cwd)
        os.execvp(args[0], args)
    shown, answered, tail = b"", 0, b""
    while True:
        try:
            data = os.read(fd, 4096)
        except OSError:  # EIO: the child has closed the terminal
            break
        if not data:
            break
        shown += data
        tail = (tail + data)[-200:]
        if PROMPT.search(tail) and answered < len(answers):
            os.write(fd, answers[answered].encode() + b"\n")
            answered += 1
            tail = b""
    os.close(fd)
    _, status = os.waitpid(pid, 0)
    return os.waitstatus_to_exitcode(status), shown.decode(errors="replace")


def age_decrypt(path, out, passphrase=AGE_PASS):
    return on_terminal([AGE, "-d", "-o", out, path], [passphrase])


def run_cli(*args, cwd=None):
    env = dict(os.environ, P=PASS, A=AGE_PASS)
    return subprocess.run([CLI, *args], env=env, cwd=cwd, capture_output=True)


def our_read(path, passphrase=AGE_PASS):
    return subprocess.run([AGE_READ, path], env=dict(os.environ, AGE_TEST_PASSPHRASE=passphrase), capture_output=True)


def ciphers():
    lines = subprocess.run([CLI, "selftest"], capture_output=True, text=True, check=True).stdout.split("\n")
    return [line.split()[0].lower() for line in lines if line and not line.startswith("MD5")]


class Dir(unittest.TestCase):
    def setUp(self):
        self.tmp = tempfile.TemporaryDirectory()
        self.dir = self.tmp.name

    def tearDown(self):
        self.tmp.cleanup()

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)
        return self.path(name)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def encrypted(self, name, data, cipher="rijndael"):
        """NAME.vlm holding data, encrypted under PASS."""
        self.write(name, data)
        r = run_cli("encrypt", "-q", "-a", cipher, "--passphrase-env", "P", self.path(name), self.path(name + ".vlm"))
        self.assertEqual(r.returncode, 0, r.stderr)
        os.remove(self.path(name))
        return self.path(name + ".vlm")

    def refused_by_both(self, path, passphrase=AGE_PASS):
        self.assertEqual(our_read(path, passphrase).returncode, 1)
        status, shown = age_decrypt(path, path + ".out", passphrase)
        self.assertNotEqual(status, 0, shown)


TEXT = b"".join(b"line %d of a plain text file\n" % i for i in range(3000))


class AgeOpensOurFiles(Dir):
    def test_every_cipher_and_length_byte_for_byte(self):
        rng = random.Random(38)
        for cipher in ciphers():
            plains = {}
            for n in LENGTHS:
                plains[n] = rng.randbytes(n)
                self.encrypted(f"{cipher}-{n}", plains[n], cipher)
            # One batch per cipher; random plain text looks like noise.
            r = run_cli("export-age-files", "-q", "-a", cipher, "--accept-noise", *LOW, "--passphrase-env", "P",
                        "--age-passphrase-env", "A", "--", *(self.path(f"{cipher}-{n}.vlm") for n in LENGTHS))
            self.assertEqual(r.returncode, 0, r.stderr)
            for n in LENGTHS:
                with self.subTest(cipher=cipher, length=n):
                    status, shown = age_decrypt(self.path(f"{cipher}-{n}.age"), self.path(f"{cipher}-{n}.out"))
                    self.assertEqual(status, 0, shown)
                    # age creates its output at the first byte it writes.
                    out = self.read(f"{cipher}-{n}.out") if n else b""
                    self.assertEqual(out, plains[n])
                    self.assertEqual(our_read(self.path(f"{cipher}-{n}.age")).stdout, plains[n])

    def test_pass_phrases_typed_on_the_terminal(self):
        self.encrypted("t", TEXT)
        status, shown = on_terminal([CLI, "export-age", "-q", *LOW, self.path("t.vlm")], [PASS, AGE_PASS, AGE_PASS])
        self.assertEqual(status, 0, shown)
        self.assertEqual(shown.count("age pass phrase"), 2, shown)
        self.assertEqual(age_decrypt(self.path("t.age"), self.path("t.out"))[0], 0)
        self.assertEqual(self.read("t.out"), TEXT)


class Export(Dir):
    def export(self, *args):
        return run_cli("export-age", "-q", *LOW, "--passphrase-env", "P", "--age-passphrase-env", "A", *args)

    def test_noise_is_refused_and_nothing_written(self):
        vlm = self.encrypted("r", random.Random(1).randbytes(100000))
        for args in ([], ["-a", "rijndael"]):
            r = self.export(*args, vlm)
            self.assertEqual(r.returncode, 3, r.stderr)
            self.assertFalse(os.path.exists(self.path("r.age")))
        self.assertEqual(self.export("-a", "rijndael", "--accept-noise", vlm).returncode, 0)
        self.assertTrue(os.path.exists(self.path("r.age")))

    def test_names_and_an_existing_output(self):
        vlm = self.encrypted("n", TEXT)
        os.rename(vlm, self.path("n.bin"))
        self.assertEqual(self.export(self.path("n.bin")).returncode, 0)
        self.assertEqual(our_read(self.path("n.bin.age")).stdout, TEXT)
        r = self.export(self.path("n.bin"))
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"already exists (use --force to replace it)", r.stderr)
        self.assertEqual(self.export("-f", self.path("n.bin"), self.path("named.age")).returncode, 0)
        self.assertEqual(our_read(self.path("named.age")).stdout, TEXT)

    def test_remove_input_once_read_back(self):
        vlm = self.encrypted("k", TEXT)
        r = self.export("--remove-input", vlm)
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertFalse(os.path.exists(vlm))
        self.assertEqual(our_read(self.path("k.age")).stdout, TEXT)
        # Noise let through is never a reason to drop the only copy.
        vlm = self.encrypted("z", random.Random(2).randbytes(5000))
        r = self.export("--remove-input", "-a", "rijndael", "--accept-noise", vlm)
        self.assertEqual(r.returncode, 1)
        self.assertIn(b"output written, input kept", r.stderr)
        self.assertTrue(os.path.exists(vlm))

    def test_files_walk_a_tree_and_remove_their_inputs(self):
        os.makedirs(self.path("tree/sub"))
        self.encrypted("tree/a", TEXT)
        self.encrypted("tree/sub/b", TEXT[:70000])
        self.write("tree/plain", TEXT)
        r = run_cli("export-age-files", "-q", "-r", "--remove-input", *LOW, "--passphrase-env", "P",
                    "--age-passphrase-env", "A", self.path("tree"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(sorted(os.listdir(self.path("tree"))), ["a.age", "plain", "sub"])
        self.assertEqual(os.listdir(self.path("tree/sub")), ["b.age"])
        self.assertEqual(our_read(self.path("tree/sub/b.age")).stdout, TEXT[:70000])


class WeReadWhatAgeWrites(Dir):
    def age_p(self, name, data):
        self.write(name, data)
        status, shown = on_terminal([AGE, "-p", "-o", self.path(name + ".age"), self.path(name)], [AGE_PASS, AGE_PASS])
        self.assertEqual(status, 0, shown)
        return self.path(name + ".age")

    def test_files_age_p_wrote(self):
        for n in (0, 65536, 65537):
            data = random.Random(n).randbytes(n)
            with self.subTest(length=n):
                r = our_read(self.age_p(f"p{n}", data))
                self.assertEqual(r.returncode, 0, r.stderr)
                self.assertEqual(r.stdout, data)

    def test_damage_both_refuse(self):
        # One file age wrote, one we wrote: each with a changed header, a
        # changed payload, a truncation at a chunk's end and within one, and
        # the wrong pass phrase.
        ours = self.encrypted("o", TEXT)
        run_cli("export-age", "-q", *LOW, "--passphrase-env", "P", "--age-passphrase-env", "A", ours)
        for path in (self.age_p("a", TEXT), self.path("o.age")):
            with open(path, "rb") as f:
                good = f.read()
            header = good.index(b"\n---") + 1
            header = good.index(b"\n", header) + 1
            damaged = {
                "header bit": good[:30] + bytes([good[30] ^ 4]) + good[31:],
                "payload bit": good[:-1] + bytes([good[-1] ^ 1]),
                "chunk end": good[: header + 16 + 65536 + 16],
                "truncated": good[:-1],
            }
            for what, data in damaged.items():
                with self.subTest(file=path, damage=what):
                    self.refused_by_both(self.write("damaged.age", data))
            with self.subTest(file=path, damage="wrong pass phrase"):
                self.refused_by_both(path, AGE_PASS + "!")


class Slow(Dir):
    def test_a_gibibyte_round_trip(self):
        # Text, so that its input may go once the age file reads back.
        with open(self.path("g"), "wb") as f:
            for i in range(1024):
                f.write((TEXT * 12)[: 1 << 20].replace(b"line", b"%04d" % i))
        r = run_cli("encrypt", "-q", "--passphrase-env", "P", self.path("g"))
        self.assertEqual(r.returncode, 0, r.stderr)
        r = run_cli("export-age", "-q", "--remove-input", "--passphrase-env", "P",
                    "--age-passphrase-env", "A", self.path("g.vlm"))
        self.assertEqual(r.returncode, 0, r.stderr)
        self.assertEqual(age_decrypt(self.path("g.age"), self.path("g.out"))[0], 0)
        self.assertEqual(subprocess.run(["cmp", self.path("g"), self.path("g.out")]).returncode, 0)


if __name__ == "__main__":
    if SLOW and not os.environ.get("VELLUMOR_SLOW_TESTS"):
        print("skipped: set VELLUMOR_SLOW_TESTS to run the 1 GiB round trip")
        sys.exit(77)
    suite = unittest.TestSuite()
    loader = unittest.TestLoader()
    for case in [Slow] if SLOW else [AgeOpensOurFiles, Export, WeReadWhatAgeWrites]:
        suite.addTests(loader.loadTestsFromTestCase(case))
    sys.exit(0 if unittest.TextTestRunner(verbosity=2).run(suite).wasSuccessful() else 1)
