"""Vellumor files from Python: encryption and decryption under a pass phrase,
in memory or file to file, and the identification of an encrypted file's
algorithm; ctypes over libvellumor, no compiled part.

Pass phrases are ``bytes`` (used as they are), ``bytearray`` (used as they
are, then overwritten with zeros) or ``str`` (as UTF-8, or in ``encoding``
such as ``"cp1252"`` for files made with a Windows code page). Every
failure raises :class:`VellumorError` with the library's message.

The library is found as ``$VELLUMOR_LIBRARY`` if set, else as the system
finds ``libvellumor.so.1`` (``libvellumor-1.dll`` on Windows).
"""

import ctypes
import os
import sys
from collections import namedtuple

__all__ = [
    "VellumorError", "Candidate", "Stream", "version", "algorithms", "encrypt", "decrypt",
    "encrypt_file", "decrypt_file", "identify", "judge",
]

# The status codes of vellumor.h.
OK = 0
ERR_NOISE = 9
ERR_NO_CANDIDATE = 10
ERR_CANNOT_TELL = 11

_ENCRYPT, _DECRYPT = 0, 1
_REPLACE, _ACCEPT_NOISE, _STRICT = 1, 2, 4
_MAX_HELD = 15
# As much of a file's start as the judgement of a decryption looks at.
_SAMPLE = 64 * 1024
_JUDGEMENTS = ("noise", "cannot tell", "plausible", "strong")


class VellumorError(Exception):
    """A failure of the library: ``status`` is its code (see vellumor.h),
    the message the library's own."""

    def __init__(self, status, message):
        super().__init__(message)
        self.status = status


Candidate = namedtuple("Candidate", "algorithm encoding judgement type")
Candidate.__doc__ = """One algorithm and key tried on an encrypted file's start:
``encoding`` is "" for the pass phrase's bytes as given, else the character set
they were written in; ``judgement`` one of "noise", "cannot tell",
"plausible" (weak evidence) and "strong"; ``type`` the kind of data seen."""


def _load():
    name = os.environ.get("VELLUMOR_LIBRARY")
    if not name:
        name = "libvellumor-1.dll" if sys.platform == "win32" else "libvellumor.so.1"
    lib = ctypes.CDLL(name)
    p, size, st = ctypes.c_void_p, ctypes.c_size_t, ctypes.c_int
    sizep, strp = ctypes.POINTER(size), ctypes.POINTER(ctypes.c_char_p)
    for fname, restype, argtypes in [
        ("vlm_version", ctypes.c_char_p, []),
        ("vlm_strerror", ctypes.c_char_p, [st]),
        ("vlm_last_message", ctypes.c_char_p, []),
        ("vlm_algorithm_count", size, []),
        ("vlm_algorithm_name", ctypes.c_char_p, [size]),
        ("vlm_keys_new", st, [ctypes.c_char_p, size, ctypes.c_char_p, ctypes.c_int, ctypes.POINTER(p)]),
        ("vlm_keys_count", size, [p]),
        ("vlm_keys_encoding", ctypes.c_char_p, [p, size]),
        ("vlm_keys_free", None, [p]),
        ("vlm_stream_new", st, [st, ctypes.c_char_p, p, size, ctypes.POINTER(p)]),
        ("vlm_stream_update", st, [p, p, size, p, sizep]),
        ("vlm_stream_final", st, [p, p, sizep]),
        ("vlm_stream_free", None, [p]),
        ("vlm_file_run", st, [st, ctypes.c_char_p, ctypes.c_char_p, ctypes.c_char_p, p, ctypes.c_uint,
                              ctypes.c_uint]),
        ("vlm_judge", st, [p, size, ctypes.POINTER(st), ctypes.c_char_p, size]),
        ("vlm_identify", st, [p, size, p, ctypes.c_char_p, ctypes.POINTER(p)]),
        ("vlm_candidates_count", size, [p]),
        ("vlm_candidate", st, [p, size, strp, sizep, ctypes.POINTER(st), strp]),
        ("vlm_candidates_free", None, [p]),
        ("vlm_choose", st, [p, size, p, ctypes.c_char_p, ctypes.c_uint, strp, sizep]),
    ]:
        f = getattr(lib, fname)
        f.restype, f.argtypes = restype, argtypes
    return lib


_lib = _load()


def _check(status):
    if status != OK:
        message = _lib.vlm_last_message().decode("utf-8", "replace")
        raise VellumorError(status, message or _lib.vlm_strerror(status).decode())


def _name(text):
    return None if text is None else text.encode()


def _path(path):
    return os.fsencode(path)


def _address(buffer):
    return ctypes.addressof((ctypes.c_char * len(buffer)).from_buffer(buffer)) if len(buffer) else 0


def _wipe(buffer):
    if len(buffer):
        ctypes.memset(_address(buffer), 0, len(buffer))


class _Keys:
    """The keys of a pass phrase (with ``variants``, also those of its
    bytes in UTF-8 and the Windows code pages), freed and wiped on close."""

    def __init__(self, passphrase, encoding=None, variants=False):
        if isinstance(passphrase, str):
            text = bytearray(passphrase.encode("utf-8"))
            try:
                self._new(text, encoding, variants)
            finally:
                _wipe(text)
        elif isinstance(passphrase, bytearray):
            try:
                self._new(passphrase, encoding, variants)
            finally:
                _wipe(passphrase)
        elif isinstance(passphrase, bytes):
            self._new(passphrase, encoding, variants)
        else:
            raise TypeError("a pass phrase is bytes, bytearray or str")

    def _new(self, data, encoding, variants):
        handle = ctypes.c_void_p()
        view = (ctypes.c_char * len(data)).from_buffer_copy(data) if len(data) else None
        try:
            _check(_lib.vlm_keys_new(view, len(data), _name(encoding), int(variants), ctypes.byref(handle)))
        finally:
            if view is not None:
                ctypes.memset(view, 0, len(data))
        self.handle = handle

    def encoding(self, index):
        return _lib.vlm_keys_encoding(self.handle, index).decode()

    def close(self):
        _lib.vlm_keys_free(self.handle)
        self.handle = None

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


class Stream:
    """Encryption (``decrypt=False``) or decryption of data handed over in
    pieces of any size, as one file of all of them: :meth:`update` returns
    the bytes of the whole blocks completed so far, :meth:`final` the rest.
    One thread at a time; wiped on :meth:`close` (or leaving a ``with``)."""

    def __init__(self, passphrase, algorithm="rijndael", decrypt=False, encoding=None, _keys=None, _key=0):
        handle = ctypes.c_void_p()
        own = _keys is None
        keys = _Keys(passphrase, encoding) if own else _keys
        try:
            _check(_lib.vlm_stream_new(_DECRYPT if decrypt else _ENCRYPT, _name(algorithm), keys.handle, _key,
                                       ctypes.byref(handle)))
        finally:
            if own:
                keys.close()
        self._handle = handle

    def update(self, data):
        """The ciphered bytes of ``data`` and what was held before, whole blocks only."""
        buffer = bytearray(len(data) + _MAX_HELD)
        buffer[:len(data)] = data
        try:
            return bytes(memoryview(buffer)[:self._run(buffer, len(data))])
        finally:
            _wipe(buffer)

    def final(self):
        """The last bytes (under a block); the stream takes nothing more."""
        buffer = bytearray(_MAX_HELD)
        try:
            return bytes(memoryview(buffer)[:self._run(buffer, None)])
        finally:
            _wipe(buffer)

    def _run(self, buffer, length, at=0, source=None):
        # Ciphers `length` bytes of `source` (bytes), or of `buffer` in place,
        # into `buffer` from `at` (None: the end) and returns the count
        # written there.
        address = _address(buffer) + at
        written = ctypes.c_size_t(len(buffer) - at)
        if length is None:
            _check(_lib.vlm_stream_final(self._handle, address, ctypes.byref(written)))
        else:
            _check(_lib.vlm_stream_update(self._handle, address if source is None else source, length, address,
                                          ctypes.byref(written)))
        return written.value

    def close(self):
        if self._handle:
            _lib.vlm_stream_free(self._handle)
        self._handle = None

    def __del__(self):
        # A stream never closed is wiped when it goes.
        if getattr(self, "_handle", None) and _lib is not None:
            self.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def version():
    """The library's version, such as "1.01"."""
    return _lib.vlm_version().decode()


def algorithms():
    """The algorithms' names as the functions take them, in the order
    front ends list them."""
    return [_lib.vlm_algorithm_name(i).decode() for i in range(_lib.vlm_algorithm_count())]


def _flags(replace=False, accept_noise=False, strict=False):
    return (_REPLACE if replace else 0) | (_ACCEPT_NOISE if accept_noise else 0) | (_STRICT if strict else 0)


def _through(stream, data):
    # Read where it lies, ciphered into one buffer, the end after the rest.
    data = data if isinstance(data, bytes) else bytes(data)
    with stream:
        buffer = bytearray(len(data) + _MAX_HELD)
        try:
            n = stream._run(buffer, len(data), source=data)
            n += stream._run(buffer, None, n)
            return bytes(memoryview(buffer)[:n])
        finally:
            _wipe(buffer)


def encrypt(data, passphrase, algorithm="rijndael", encoding=None):
    """``data`` encrypted: the bytes of a file vellumor-cli would write."""
    return _through(Stream(passphrase, algorithm, False, encoding), data)


def decrypt(data, passphrase, algorithm="auto", encoding=None, accept_noise=False, strict=False):
    """``data`` decrypted. With ``algorithm="auto"`` the algorithm and the
    pass phrase's character set are those that alone give data on strong
    evidence; a result that looks like noise raises unless ``accept_noise``,
    and with ``strict`` so does one too short to tell."""
    with _Keys(passphrase, encoding, variants=True) as keys:
        start = (ctypes.c_char * min(len(data), _SAMPLE)).from_buffer_copy(data[:_SAMPLE])
        chosen, key = ctypes.c_char_p(), ctypes.c_size_t()
        _check(_lib.vlm_choose(start, len(start), keys.handle, _name(algorithm),
                               _flags(accept_noise=accept_noise, strict=strict), ctypes.byref(chosen),
                               ctypes.byref(key)))
        return _through(Stream(None, chosen.value.decode(), True, _keys=keys, _key=key.value), data)


def encrypt_file(src, dst, passphrase, algorithm="rijndael", encoding=None, replace=False, threads=0):
    """Encrypts the file ``src`` into ``dst`` as vellumor-cli does: written
    under a temporary name and put in place once complete; an existing
    ``dst`` is refused unless ``replace``."""
    with _Keys(passphrase, encoding) as keys:
        _check(_lib.vlm_file_run(_ENCRYPT, _path(src), _path(dst), _name(algorithm), keys.handle, threads,
                                 _flags(replace)))


def decrypt_file(src, dst, passphrase, algorithm="auto", encoding=None, replace=False, accept_noise=False,
                 strict=False, threads=0):
    """Decrypts the file ``src`` into ``dst`` as vellumor-cli does, on
    ``threads`` threads (0: one per processor); the algorithm and the
    refusals as :func:`decrypt` has them."""
    with _Keys(passphrase, encoding, variants=True) as keys:
        _check(_lib.vlm_file_run(_DECRYPT, _path(src), _path(dst), _name(algorithm), keys.handle, threads,
                                 _flags(replace, accept_noise, strict)))


def identify(path_or_bytes, passphrase, algorithm=None, encoding=None):
    """Every algorithm (or the one named) with every key of the pass phrase
    tried on an encrypted file's start (a path, or the bytes themselves), as
    a list of :class:`Candidate`."""
    if isinstance(path_or_bytes, (bytes, bytearray, memoryview)):
        start = bytes(path_or_bytes[:_SAMPLE])
    else:
        with open(path_or_bytes, "rb") as f:
            start = f.read(_SAMPLE)
    with _Keys(passphrase, encoding, variants=True) as keys:
        handle = ctypes.c_void_p()
        _check(_lib.vlm_identify(start, len(start), keys.handle, _name(algorithm), ctypes.byref(handle)))
        try:
            found = []
            for i in range(_lib.vlm_candidates_count(handle)):
                name, kind, key, judgement = ctypes.c_char_p(), ctypes.c_char_p(), ctypes.c_size_t(), ctypes.c_int()
                _check(_lib.vlm_candidate(handle, i, ctypes.byref(name), ctypes.byref(key), ctypes.byref(judgement),
                                          ctypes.byref(kind)))
                found.append(Candidate(name.value.decode(), keys.encoding(key.value), _JUDGEMENTS[judgement.value],
                                       kind.value.decode("utf-8", "replace")))
            return found
        finally:
            _lib.vlm_candidates_free(handle)


def judge(data):
    """How plausible ``data`` is as something a person stored: a pair of
    the judgement (as :class:`Candidate` has it) and the kind of data."""
    start = bytes(data[:_SAMPLE])
    judgement, kind = ctypes.c_int(), ctypes.create_string_buffer(256)
    _check(_lib.vlm_judge(start, len(start), ctypes.byref(judgement), kind, len(kind)))
    return _JUDGEMENTS[judgement.value], kind.value.decode("utf-8", "replace")
