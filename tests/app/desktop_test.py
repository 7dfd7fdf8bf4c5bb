"""The window as a user meets it: a real X server with a window manager, keys
typed through xdotool, and what assistive technology reads through AT-SPI.

Run as: dbus-run-session -- python3 desktop_test.py VELLUMOR VELLUMOR_CLI
"""
import os
import shutil
import subprocess
import sys
import tempfile
import time
import unittest

import pyatspi

CLI = sys.argv.pop(2)
PROGRAM = sys.argv.pop(1)
# Generous: on a fresh, loaded machine the first start (font cache,
# accessibility bus) and the dialogs after it took over 20 s.
TIMEOUT = 60
PASSPHRASE = "correct horse"


def wait_for(what, condition):
    end = time.monotonic() + TIMEOUT
    while time.monotonic() < end:
        found = condition()
        if found:
            return found
        time.sleep(0.05)
    raise AssertionError(f"timed out waiting for {what}")


class Desktop:
    """Xvfb and openbox, shared by the tests; each test starts the program."""

    def __init__(self):
        read, write = os.pipe()
        self.xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write), "-screen", "0", "1024x768x24",
                                      "-nolisten", "tcp"], pass_fds=[write])
        os.close(write)
        with os.fdopen(read) as f:
            os.environ["DISPLAY"] = ":" + f.readline().strip()
        self.wm = subprocess.Popen(["openbox"], stderr=subprocess.DEVNULL)
        # The bus that assistive technology reads from is up before the
        # program starts, so the program joins it.
        pyatspi.Registry.getDesktop(0)

    def close(self):
        for p in (self.wm, self.xvfb):
            p.terminate()
            p.wait()


DESKTOP = None


def setUpModule():
    global DESKTOP
    DESKTOP = Desktop()


def tearDownModule():
    DESKTOP.close()


def xdotool(*args):
    return subprocess.run(["xdotool", *args], check=True, capture_output=True, text=True).stdout


def key(*keys):
    xdotool("key", "--clearmodifiers", "--delay", "50", *keys)


def visible_window(title):
    """The id of the visible window titled `title`, or None."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                           capture_output=True, text=True).stdout.split()
    return found[0] if found else None


def descendants(node):
    for child in node:
        if child is not None:
            yield child
            yield from descendants(child)


def states(node):
    return {pyatspi.stateToString(s) for s in node.getState().getStates()}


class WindowTest(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.TemporaryDirectory()
        self.input = os.path.join(self.dir.name, "plain.txt")
        with open(self.input, "wb") as f:
            f.write(b"What the window encrypts, the command line decrypts.\n" * 40)
        self.start(os.path.join(self.dir.name, "xdg"))

    def start(self, data_home, program=PROGRAM):
        env = dict(os.environ, XDG_DATA_HOME=data_home, XDG_CONFIG_HOME=data_home, QT_QPA_PLATFORM="xcb",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1")
        self.program = subprocess.Popen([program, self.input], env=env, stderr=subprocess.PIPE, text=True)
        self.main = wait_for("the main window", lambda: visible_window("Vellumor Veva"))
        xdotool("windowactivate", "--sync", self.main)

    def stop(self):
        if self.program.returncode is not None:
            return ""
        self.program.terminate()
        _, said = self.program.communicate()
        return said

    def tearDown(self):
        self.stop()
        self.dir.cleanup()

    def application(self):
        def find():
            for app in pyatspi.Registry.getDesktop(0):
                if app is not None and app.get_process_id() == self.program.pid:
                    return app
            return None
        return wait_for("the program on the accessibility bus", find)

    def window(self, name):
        return wait_for(f"the window {name!r} in the tree",
                        lambda: next((w for w in self.application() if w is not None and w.name == name), None))

    def focused(self):
        """The name of what holds the keyboard focus."""
        return wait_for("a focused control", lambda: next(
            (n.name for n in descendants(self.application()) if "focused" in states(n)), None))

    def opens(self, keys, title):
        """Presses `keys`, sees the window `title` open, and closes it with Escape."""
        key(*keys)
        window = wait_for(f"{title!r} after {keys}", lambda: visible_window(title))
        xdotool("windowactivate", "--sync", window)
        key("Escape")
        wait_for(f"{title!r} to close", lambda: not visible_window(title))
        xdotool("windowactivate", "--sync", self.main)

    def test_the_window_commands_win_over_the_boxes_keys(self):
        self.assertEqual(self.focused(), "ICE")
        key("Tab", "Tab")
        wait_for("the focus in the output box", lambda: self.focused() == "Output file")
        xdotool("type", "--delay", "20", os.path.join(self.dir.name, "out.vlm"))
        for box in ["Output file", "Input file"]:
            wait_for(f"the focus in {box!r}", lambda: self.focused() == box)
            for keys, title in [(["ctrl+e"], "Enter password phrase"), (["ctrl+d"], "Enter password phrase"),
                                (["F1"], "About"), (["ctrl+o"], "Choose the input file"),
                                (["ctrl+s"], "Choose the output file")]:
                with self.subTest(box=box, keys=keys):
                    self.opens(keys, title)
                    self.assertEqual(self.focused(), box)
            key("shift+Tab")

    def test_a_start_where_no_file_manager_entry_can_be_written_goes_on(self):
        self.stop()
        blocked = os.path.join(self.dir.name, "blocked")
        open(blocked, "w").close()
        # Installed, as only an installed program writes entries.
        prefix = os.path.join(self.dir.name, "prefix")
        os.makedirs(os.path.join(prefix, "bin"))
        os.makedirs(os.path.join(prefix, "share", "applications"))
        open(os.path.join(prefix, "share", "applications", "vellumor.desktop"), "w").close()
        installed = shutil.copy(PROGRAM, os.path.join(prefix, "bin", "vellumor"))
        self.start(os.path.join(blocked, "below"), installed)
        # The whole designed start: the three ciphers, the banner, the file.
        main = self.window("Vellumor Veva")
        names = {n.name for n in descendants(main)}
        self.assertLessEqual({"ICE", "DES", "Cast-128"}, names)
        self.assertFalse({"Cast-256", "Rijndael ", "Two Fish"} & names)
        box = next(n for n in descendants(main) if n.name == "Input file")
        self.assertEqual(box.queryText().getText(0, -1), self.input)
        self.assertIsNone(visible_window("Vellumor"), "an error box at the start")
        said = self.stop()
        for entry in ("Caja", "GNOME Files"):
            self.assertIn(f"vellumor: skipped the {entry} entry {blocked}/below/", said)

    def test_assistive_technology_reads_a_name_for_every_control(self):
        main = self.window("Vellumor Veva")
        self.assertEqual(main.getRoleName(), "frame")
        seen = {(n.getRoleName(), n.name): n.description for n in descendants(main)}
        expected = {
            ("panel", "Algorithms"): "The cipher that Encrypt and Decrypt use",
            ("text", "Input file"): "The file to encrypt or decrypt",
            ("text", "Output file"): "The file to write; one that exists is replaced only when you agree",
            ("push button", "Choose the input file"): "Opens a file dialog (Ctrl+O)",
            ("push button", "Choose the output file"): "Opens a file dialog (Ctrl+S)",
            ("push button", "Encrypt"): "Encrypt (Ctrl+E)",
            ("push button", "Decrypt"): "Decrypt (Ctrl+D)",
            ("push button", "About"): "About (F1)",
        }
        for control, description in expected.items():
            self.assertEqual(seen.get(control), description, control)
        banner = [name for (role, name), description in seen.items() if description == "Scrolling banner"]
        self.assertEqual(len(banner), 1)
        self.assertTrue(banner[0].startswith("Vellumor Veva"), banner)

        # The About box's link takes the focus, so Enter reaches it.
        key("F1")
        about = self.window("About")
        link = next(n for n in descendants(about) if n.name.startswith("www."))
        wait_for("the focus on the link", lambda: "focused" in states(link))
        key("Escape")

    def box_text(self, name):
        main = self.window("Vellumor Veva")
        return next(n for n in descendants(main) if n.name == name).queryText().getText(0, -1)

    def cli_encrypt(self, algorithm, output):
        """The input encrypted by the command line under the tests' pass phrase."""
        subprocess.run([CLI, "encrypt", "-a", algorithm, "--passphrase-env", "PASS", self.input, output], check=True,
                       env=dict(os.environ, PASS=PASSPHRASE))

    def type_passphrase(self):
        xdotool("type", "--delay", "20", PASSPHRASE)
        key("Return")

    def dismiss_success(self):
        wait_for("the success message", lambda: visible_window("Information"))
        key("Return")
        wait_for("the message to close", lambda: not visible_window("Information"))

    def test_a_file_encrypted_from_the_keyboard_matches_the_command_line(self):
        # The output box is filled in from the input given.
        output = self.input + ".vlm"
        self.assertEqual(self.box_text("Output file"), output)
        key("ctrl+e")
        wait_for("the pass phrase dialog", lambda: visible_window("Enter password phrase"))
        self.type_passphrase()
        # The confirmation says so on its button, not in its title alone.
        confirm = self.window("Confirm pass phrase")
        buttons = [n.name for n in descendants(confirm) if n.getRoleName() == "push button"]
        self.assertIn("Confirm password phrase", buttons)
        self.type_passphrase()
        self.dismiss_success()

        expected = os.path.join(self.dir.name, "expected.vlm")
        self.cli_encrypt("ice", expected)
        with open(output, "rb") as got, open(expected, "rb") as want:
            self.assertEqual(got.read(), want.read())

    def test_a_file_the_command_line_made_with_another_algorithm_opens_through_the_offer(self):
        self.stop()
        sealed = os.path.join(self.dir.name, "rijndael.txt.vlm")
        self.cli_encrypt("rijndael", sealed)
        self.input = sealed
        self.start(os.path.join(self.dir.name, "xdg"))
        opened = os.path.join(self.dir.name, "rijndael.txt")
        self.assertEqual(self.box_text("Output file"), opened)
        key("ctrl+d")
        wait_for("the pass phrase dialog", lambda: visible_window("Enter password phrase"))
        self.type_passphrase()
        offer = self.window("Confirm")
        texts = [n.name for n in descendants(offer) if n.getRoleName() == "label"]
        self.assertIn("This file opens with Rijndael.\nDo you want to decrypt it this way?", texts)
        xdotool("windowactivate", "--sync", wait_for("the offer", lambda: visible_window("Confirm")))
        key("alt+y")
        self.dismiss_success()
        with open(opened, "rb") as got, open(os.path.join(self.dir.name, "plain.txt"), "rb") as want:
            self.assertEqual(got.read(), want.read())


if __name__ == "__main__":
    unittest.main()
