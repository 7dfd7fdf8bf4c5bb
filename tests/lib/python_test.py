"""The Python module against vellumor-cli: the same bytes for every
algorithm at the block and chunk edges in pieces of random sizes, the
pass phrase's forms, identification, the file functions' atomic output and
the library's messages in exceptions.

    VELLUMOR_LIBRARY=libvellumor.so.1 python3 python_test.py MODULE_DIR CLI
"""
import os
import random
import subprocess
import sys
import tempfile
import unittest

sys.path.insert(0, sys.argv.pop(1))
CLI = sys.argv.pop(1)
import vellumor  # noqa: E402

PASS = "python pass phrase"
CHUNK = 1 << 20


class Module(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.addCleanup(self.dir.cleanup)
        self.passfile = self.path("pass")
        with open(self.passfile, "w") as f:
            f.write(PASS + "\n")

    def path(self, name):
        return os.path.join(self.dir.name, name)

    def cli(self, *args):
        subprocess.run([CLI, *args, "-q", "--passphrase-file", self.passfile], check=True)

    def cli_encrypted(self, algorithm, plain):
        with open(self.path("plain"), "wb") as f:
            f.write(plain)
        self.cli("encrypt", "--force", "-a", algorithm, self.path("plain"), self.path("cli.vlm"))
        with open(self.path("cli.vlm"), "rb") as f:
            return f.read()

    def test_same_bytes_as_the_cli_in_any_pieces(self):
        rng = random.Random(3702)
        for algorithm in vellumor.algorithms():
            for n in (0, 1, 7, 8, 9, 15, 16, 17, 8191, 8193, CHUNK - 1, CHUNK + 9):
                with self.subTest(algorithm=algorithm, length=n):
                    plain = rng.randbytes(n)
                    expected = self.cli_encrypted(algorithm, plain)
                    self.assertEqual(vellumor.encrypt(plain, PASS, algorithm), expected)
                    self.assertEqual(vellumor.decrypt(expected, PASS, algorithm, accept_noise=True), plain)
                    with vellumor.Stream(PASS.encode(), algorithm) as s:
                        out, at = [], 0
                        while at < n:
                            step = rng.randrange(0, 40 if n < 100000 else 300000)
                            out.append(s.update(plain[at:at + step]))
                            at += step
                        out.append(s.final())
                    self.assertEqual(b"".join(out), expected)

    def test_pass_phrase_forms(self):
        text = b"a line of text that is plainly text\n" * 50
        expected = self.cli_encrypted("twofish", text)
        self.assertEqual(vellumor.encrypt(text, PASS.encode(), "twofish"), expected)
        secret = bytearray(PASS.encode())
        self.assertEqual(vellumor.encrypt(text, secret, "twofish"), expected)
        self.assertEqual(secret, bytearray(len(PASS)))  # wiped
        # A str in a code page: what a Windows machine's bytes would give.
        cp1252 = vellumor.encrypt(text, "gr\u00fc\u00df".encode("cp1252"), "ice")
        self.assertEqual(vellumor.encrypt(text, "gr\u00fc\u00df", "ice", encoding="cp1252"), cp1252)
        self.assertEqual(vellumor.decrypt(cp1252, "gr\u00fc\u00df"), text)  # found among the variants
        with self.assertRaises(TypeError):
            vellumor.encrypt(text, 42)

    def test_identify_and_judge(self):
        text = b"some words a person wrote down, " * 100
        encrypted = vellumor.encrypt(text, PASS, "cast128")
        with open(self.path("e"), "wb") as f:
            f.write(encrypted)
        for source in (encrypted, self.path("e")):
            found = vellumor.identify(source, PASS)
            self.assertEqual(len(found), len(vellumor.algorithms()))
            strong = [c for c in found if c.judgement == "strong"]
            self.assertEqual([(c.algorithm, c.encoding) for c in strong], [("cast128", "")])
            self.assertTrue(strong[0].type.startswith("ASCII text"))
        self.assertEqual(vellumor.judge(text)[0], "strong")
        self.assertEqual(vellumor.judge(encrypted)[0], "noise")

    def test_files_as_the_cli_writes_them(self):
        text = b"file text\n" * 30000
        with open(self.path("t"), "wb") as f:
            f.write(text)
        vellumor.encrypt_file(self.path("t"), self.path("t.vlm"), PASS, "des")
        self.cli("decrypt", self.path("t.vlm"), self.path("back"))
        with open(self.path("back"), "rb") as f:
            self.assertEqual(f.read(), text)
        with self.assertRaises(vellumor.VellumorError) as e:
            vellumor.decrypt_file(self.path("t.vlm"), self.path("back"), PASS)
        self.assertIn("back", str(e.exception))
        vellumor.decrypt_file(self.path("t.vlm"), self.path("back"), PASS, replace=True, threads=3)
        with open(self.path("back"), "rb") as f:
            self.assertEqual(f.read(), text)

    def test_failures_carry_the_librarys_message(self):
        with self.assertRaises(vellumor.VellumorError) as e:
            vellumor.encrypt(b"x", PASS, "rot13")
        self.assertIn("rot13", str(e.exception))
        noise = vellumor.encrypt(os.urandom(1000), PASS, "ice")
        with self.assertRaises(vellumor.VellumorError) as e:
            vellumor.decrypt(noise, PASS, "ice")
        self.assertEqual(e.exception.status, vellumor.ERR_NOISE)
        with self.assertRaises(vellumor.VellumorError) as e:
            vellumor.decrypt(noise, PASS)
        self.assertEqual(e.exception.status, vellumor.ERR_NOISE)
        with self.assertRaises(vellumor.VellumorError) as e:
            vellumor.decrypt_file(self.path("none"), self.path("out"), PASS)
        self.assertIn("none", str(e.exception))
        s = vellumor.Stream(PASS)
        s.final()
        with self.assertRaises(vellumor.VellumorError):
            s.update(b"more")
        s.close()


if __name__ == "__main__":
    unittest.main()
