#!/usr/bin/env bash
# A corpus of real files of many kinds, for the benchmark of how well the
# algorithm is identified (vellumor-identify-bench), from what this machine
# has installed and without the network:
#
#   bench/identify_corpus.sh [OUTDIR]
#
# Each kind is a subfolder of OUTDIR (default a new temporary folder, whose
# name is printed last). Picks are the same on the same machine: sorted lists,
# fixed counts, evenly spread over each list so that the sizes vary. Files
# that this system lacks are made with the tools it has, as below; a source
# that is missing gives fewer files, never an error. Writes only into OUTDIR.
set -euo pipefail
export LC_ALL=C
# Dates that the document tools (groff, ghostscript) stamp into their output
export SOURCE_DATE_EPOCH=1704067200

out=${1:-$(mktemp -d "${TMPDIR:-/tmp}/vellumor-corpus.XXXXXX")}
mkdir -p "$out"
out=$(cd "$out" && pwd)
work="$out/.work"
rm -rf "$work"
mkdir -p "$work"
trap 'rm -rf "$work"' EXIT

have() { command -v "$1" >/dev/null 2>&1; }

# The Python of the system, and the test data of its standard library where
# the system has it (images, audio, archives of every common format).
# (The interpreter itself, not a wrapper that picks one on every start.)
python=
pylib=
if have python3; then
    python=$(python3 -c 'import sys; print(sys.executable)')
    pylib=$("$python" -c 'import sysconfig; print(sysconfig.get_paths()["stdlib"])')
fi

# `spread N` prints N lines evenly spread over the lines of its input (all
# of them where there are fewer).
spread() {
    awk -v n="$1" '{ line[NR] = $0 } END {
        if (NR <= n) { for (i = 1; i <= NR; ++i) print line[i]; exit }
        for (i = 0; i < n; ++i) print line[1 + int(i * (NR - 1) / (n - 1))]
    }'
}

# `take KIND` copies the files named on its input into OUTDIR/KIND, each as
# NNN-basename so that equal base names do not collide; contents already
# taken (the same file installed twice) are skipped.
declare -A taken=()
take() {
    local kind=$1 f n sum
    mkdir -p "$out/$kind"
    n=$(find "$out/$kind" -type f | wc -l)
    while IFS= read -r f; do
        if [ ! -f "$f" ] || [ ! -r "$f" ]; then
            continue
        fi
        sum=$(md5sum <"$f")
        [ -z "${taken[$sum]:-}" ] || continue
        taken[$sum]=1
        n=$((n + 1))
        cp -L "$f" "$out/$kind/$(printf %03d "$n")-$(basename "$f")"
    done
}

# `files PATTERN DIR...` lists regular files named PATTERN under the folders
# that exist, sorted; further find tests follow after --.
files() {
    local pattern=$1 dirs=() extra=()
    shift
    while [ $# -gt 0 ] && [ "$1" != -- ]; do
        [ -d "$1" ] && dirs+=("$1")
        shift
    done
    [ $# -gt 0 ] && shift && extra=("$@")
    [ ${#dirs[@]} -gt 0 ] || return 0
    find "${dirs[@]}" -type f -name "$pattern" "${extra[@]}" 2>/dev/null | sort
}

# Made files are written to the work folder first, then taken like the others.
made() { find "$work/$1" -type f | sort | take "$2"; }

# --- text: licences, copyright files, READMEs; a few of only a few bytes
files '*' /usr/share/common-licenses | spread 12 | take text
files copyright /usr/share/doc | spread 12 | take text
files 'README*' /usr/share/doc -- -size -200k ! -name '*.gz' | spread 6 | take text
printf '%s\n' /etc/debian_version /etc/hostname /etc/timezone | take text

# --- text in legacy encodings: Latin-1 and UTF-16 (as Windows editors save
# it), converted with iconv from UTF-8 copyright files
mkdir -p "$work/legacy"
i=0
while IFS= read -r f; do
    i=$((i + 1))
    iconv -f UTF-8 -t ISO-8859-1//TRANSLIT "$f" >"$work/legacy/$i-latin1.txt" 2>/dev/null || true
    iconv -f UTF-8 -t UTF-16 "$f" >"$work/legacy/$i-utf16.txt" 2>/dev/null || true
done < <(files copyright /usr/share/doc | xargs -r grep -l -P '[\x{e0}-\x{ff}]' 2>/dev/null | spread 4)
find "$work/legacy" -type f -empty -delete
made legacy text-legacy

# --- markup and data text: HTML, XML, JSON, PostScript made by groff
files '*.html' /usr/share/doc | spread 6 | take markup
files '*.xml' /usr/share/mime /usr/share/xml /usr/share/doc | spread 4 | take markup
files '*.json' /usr/share /usr/lib/python3 | spread 4 | take markup

# --- source code: C headers, Python, shell
files '*.h' /usr/include | spread 14 | take source
files '*.py' /usr/lib/python3 /usr/lib/python3.11 "${pylib:-/nonexistent}" -- -size +0 | spread 10 | take source
files '*.sh' /usr/share /usr/lib | spread 4 | take source

# --- PDF: those installed, and man pages set by groff (PostScript) and
# turned into PDF by ghostscript's ps2pdf
files '*.pdf' /usr/share/doc | take pdf
mkdir -p "$work/pdf" "$work/ps"
if have groff && have ps2pdf; then
    for page in ls bash tar find gcc; do
        src=$(find /usr/share/man/man1 -name "$page.1.gz" 2>/dev/null | head -1)
        [ -n "$src" ] || continue
        zcat "$src" | groff -man -Tps >"$work/ps/$page.ps" 2>/dev/null || continue
        ps2pdf -dOmitID "$work/ps/$page.ps" "$work/pdf/$page.pdf" 2>/dev/null || rm -f "$work/pdf/$page.pdf"
    done
fi
made pdf pdf
made ps markup

# --- office documents: any installed, and OOXML and ODF packages (zip
# files of XML parts, as the office programs write them) made with Python
files '*.odt' "${pylib:-/nonexistent}" | take office
if [ -n "$python" ]; then
    mkdir -p "$work/office"
    "$python" - "$work/office" /usr/share/common-licenses/GPL-3 <<'EOF'
import sys, zipfile, html
outdir, source = sys.argv[1], sys.argv[2]
paras = [p.strip() for p in open(source, encoding="utf-8").read().split("\n\n") if p.strip()]
date = (2024, 1, 1, 0, 0, 0)

def package(name, parts, mimetype=None):
    with zipfile.ZipFile(f"{outdir}/{name}", "w") as z:
        if mimetype:  # ODF: first, stored
            z.writestr(zipfile.ZipInfo("mimetype", date), mimetype, zipfile.ZIP_STORED)
        for part, text in parts:
            z.writestr(zipfile.ZipInfo(part, date), text, zipfile.ZIP_DEFLATED)

ct_head = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types"><Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/><Default Extension="xml" ContentType="application/xml"/>'
rel = lambda target, kind: f'<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships"><Relationship Id="rId1" Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/{kind}" Target="{target}"/></Relationships>'

for n in (3, 40, len(paras)):
    body = "".join(f'<w:p><w:r><w:t xml:space="preserve">{html.escape(p)}</w:t></w:r></w:p>' for p in paras[:n])
    package(f"gpl-{n}.docx", [
        ("[Content_Types].xml", ct_head + '<Override PartName="/word/document.xml" ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/></Types>'),
        ("_rels/.rels", rel("word/document.xml", "officeDocument")),
        ("word/document.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<w:document xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"><w:body>' + body + '</w:body></w:document>'),
    ])

for rows in (20, 2000):
    data = "".join(f'<row r="{r}"><c r="A{r}"><v>{r}</v></c><c r="B{r}"><v>{r * r % 9973}</v></c><c r="C{r}"><v>{r / 7:.6f}</v></c></row>' for r in range(1, rows + 1))
    package(f"table-{rows}.xlsx", [
        ("[Content_Types].xml", ct_head + '<Override PartName="/xl/workbook.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.sheet.main+xml"/><Override PartName="/xl/worksheets/sheet1.xml" ContentType="application/vnd.openxmlformats-officedocument.spreadsheetml.worksheet+xml"/></Types>'),
        ("_rels/.rels", rel("xl/workbook.xml", "officeDocument")),
        ("xl/workbook.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main" xmlns:r="http://schemas.openxmlformats.org/officeDocument/2006/relationships"><sheets><sheet name="Sheet1" sheetId="1" r:id="rId1"/></sheets></workbook>'),
        ("xl/_rels/workbook.xml.rels", rel("worksheets/sheet1.xml", "worksheet")),
        ("xl/worksheets/sheet1.xml", '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\n<worksheet xmlns="http://schemas.openxmlformats.org/spreadsheetml/2006/main"><sheetData>' + data + '</sheetData></worksheet>'),
    ])

manifest = lambda mt: f'<?xml version="1.0" encoding="UTF-8"?>\n<manifest:manifest xmlns:manifest="urn:oasis:names:tc:opendocument:xmlns:manifest:1.0" manifest:version="1.2"><manifest:file-entry manifest:full-path="/" manifest:media-type="{mt}"/><manifest:file-entry manifest:full-path="content.xml" manifest:media-type="text/xml"/></manifest:manifest>'
office = 'xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0" xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0" xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0" office:version="1.2"'
for n in (5, len(paras)):
    mt = "application/vnd.oasis.opendocument.text"
    body = "".join(f"<text:p>{html.escape(p)}</text:p>" for p in paras[:n])
    package(f"gpl-{n}.odt", [("META-INF/manifest.xml", manifest(mt)), ("content.xml", f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {office}><office:body><office:text>{body}</office:text></office:body></office:document-content>')], mt)
mt = "application/vnd.oasis.opendocument.spreadsheet"
cells = "".join(f'<table:table-row><table:table-cell office:value-type="float" office:value="{r}"/><table:table-cell office:value-type="float" office:value="{r * r % 9973}"/></table:table-row>' for r in range(1, 500))
package("table.ods", [("META-INF/manifest.xml", manifest(mt)), ("content.xml", f'<?xml version="1.0" encoding="UTF-8"?>\n<office:document-content {office}><office:body><office:spreadsheet><table:table table:name="Sheet1">{cells}</table:table></office:spreadsheet></office:body></office:document-content>')], mt)
EOF
    made office office
fi

# --- images: icons and pictures of every common format
files '*.png' /usr/share/icons /usr/share/pixmaps /usr/share/doc /usr/share/qt6 | spread 16 | take image
files '*.png' /usr/share /usr/lib -- -size +200k | spread 3 | take image
files '*.jpg' /usr/share /usr/lib "${pylib:-/nonexistent}" | spread 6 | take image
files '*.gif' /usr/share "${pylib:-/nonexistent}" | spread 5 | take image
files '*.svg' /usr/share | spread 8 | take image
files '*.svgz' /usr/share | spread 1 | take image
files '*.ico' /usr/share /usr/lib | spread 4 | take image
files '*.bmp' /usr/share | spread 2 | take image
if [ -n "$pylib" ] && [ -d "$pylib/test/imghdrdata" ]; then
    files 'python*' "$pylib/test/imghdrdata" -- ! -name '*.png' ! -name '*.gif' | take image
fi

# --- audio: Python's test sounds (WAVE, AIFF, AU; PCM and A-law/u-law),
# any MP3, and WAVE files written by Python's wave module (a chord of sines
# with a decaying envelope, 8 and 16 bits, mono and stereo)
[ -n "$pylib" ] && files 'pluck*' "$pylib/test/audiodata" | take audio
files '*.mp3' /usr/share /usr/lib | spread 2 | take audio
if [ -n "$python" ]; then
    mkdir -p "$work/wav"
    "$python" - "$work/wav" <<'EOF'
import sys, wave, math, struct
outdir = sys.argv[1]
for name, width, channels, rate, seconds in (("chord-16-stereo", 2, 2, 44100, 3.0), ("chord-8-mono", 1, 1, 8000, 1.0), ("blip-16-mono", 2, 1, 22050, 0.02)):
    frames = bytearray()
    for i in range(int(rate * seconds)):
        t = i / rate
        v = math.exp(-2 * t) * (math.sin(2 * math.pi * 440 * t) + 0.5 * math.sin(2 * math.pi * 554.37 * t) + 0.3 * math.sin(2 * math.pi * 659.25 * t)) / 1.8
        for c in range(channels):
            s = v * (0.8 if c else 1.0)
            frames += struct.pack("<h", int(s * 32000)) if width == 2 else struct.pack("B", int(128 + s * 120))
    with wave.open(f"{outdir}/{name}.wav", "wb") as w:
        w.setnchannels(channels); w.setsampwidth(width); w.setframerate(rate); w.writeframes(bytes(frames))
EOF
    made wav audio
fi
# MP3 files often have no tag before the first frame: the first MP3 once
# more with its ID3v2 tag (10 bytes of header and its stated size) cut off
mp3=$(files '*.mp3' /usr/share /usr/lib | head -1)
if [ -n "$mp3" ] && [ "$(head -c 3 "$mp3")" = ID3 ]; then
    mkdir -p "$work/untagged"
    read -r a b c d < <(od -An -tu1 -j6 -N4 "$mp3")
    tail -c +$((10 + ((a << 21) | (b << 14) | (c << 7) | d) + 1)) "$mp3" >"$work/untagged/untagged.mp3"
    made untagged audio
fi

# --- compressed: gzip as installed (changelogs, man pages), and xz, zstd,
# bzip2, lz4, lzip made from text with the installed compressors, and raw
# zlib streams (Python), which have no signature
files 'changelog*.gz' /usr/share/doc | spread 8 | take compressed
files '*.gz' /usr/share/man/man1 /usr/share/man/man3 | spread 6 | take compressed
files '*.bz2' "${pylib:-/nonexistent}" | spread 2 | take compressed
files '*.xz' /usr/share /usr/lib "${pylib:-/nonexistent}" | spread 2 | take compressed
mkdir -p "$work/packed"
mapfile -t plain < <(files '*' /usr/share/common-licenses | spread 4)
for tool in "xz -9" "zstd -19 -q" "bzip2 -9" "lz4 -q" "lzip -9"; do
    read -r name _ <<<"$tool"
    have "$name" || continue
    ext=$(case $name in xz) echo xz ;; zstd) echo zst ;; bzip2) echo bz2 ;; lz4) echo lz4 ;; lzip) echo lz ;; esac)
    for f in "${plain[@]}"; do
        packed="$work/packed/$(basename "$f").$ext"
        # shellcheck disable=SC2086
        $tool -c <"$f" >"$packed"
    done
done
if [ -n "$python" ]; then
    for f in "${plain[@]:0:2}"; do
        "$python" -c 'import sys, zlib; sys.stdout.buffer.write(zlib.compress(open(sys.argv[1], "rb").read(), 9))' \
            "$f" >"$work/packed/$(basename "$f").zlib"
    done
fi
made packed compressed
# Brotli (web assets) has no signature at all
files '*.br' /usr/share | spread 2 | take compressed

# --- archives: Debian packages, jar and wheel (zip), zip files made by
# Python, tar files of documentation folders, static libraries (ar)
files '*.deb' /var/cache/apt/archives | spread 10 | take archive
files '*.jar' /usr/share/java /usr/share/maven-repo | spread 3 | take archive
files '*.whl' "${pylib:-/nonexistent}" | spread 3 | take archive
files '*.zip' "${pylib:-/nonexistent}" | spread 3 | take archive
files '*.a' /usr/lib/x86_64-linux-gnu -- -size -3M | spread 3 | take archive
mkdir -p "$work/tar"
for d in bash coreutils tar; do
    [ -d "/usr/share/doc/$d" ] || continue
    tar -C /usr/share/doc --sort=name --mtime=2024-01-01 --owner=0 --group=0 -cf "$work/tar/$d-doc.tar" "$d"
done
if [ -n "$python" ]; then
    "$python" - "$work/tar" /usr/share/common-licenses <<'EOF'
import sys, zipfile, os
outdir, src = sys.argv[1], sys.argv[2]
names = sorted(os.listdir(src))
for method, tag in ((zipfile.ZIP_DEFLATED, "deflated"), (zipfile.ZIP_STORED, "stored")):
    with zipfile.ZipFile(f"{outdir}/licenses-{tag}.zip", "w", method) as z:
        for n in names:
            z.writestr(zipfile.ZipInfo(n, (2024, 1, 1, 0, 0, 0)), open(os.path.join(src, n), "rb").read(), method)
EOF
fi
made tar archive
# git's packs of objects (zlib streams behind a short header)
files 'pack-*.pack' "${HOME:-/root}/.pyenv" -- -size -2M | spread 2 | take archive

# --- executables: ELF programs and shared libraries, Windows programs and
# libraries (PE) from Wine or MinGW-w64
files '*' /usr/bin -- -size +8k | xargs -r file -L 2>/dev/null | grep ELF | cut -d: -f1 | spread 10 | take executable
files '*.so*' /usr/lib/x86_64-linux-gnu -- -size +4k | spread 8 | take executable
files '*.exe' /usr/lib/x86_64-linux-gnu/wine | spread 4 | take executable
files '*.dll' /usr/lib/x86_64-linux-gnu/wine /usr/x86_64-w64-mingw32/lib | spread 4 | take executable

# --- databases: SQLite files written by Python (small and larger), and
# whatever the system keeps (man's index, GNU dbm)
files 'index.db' /var/cache/man -- -size +0 | spread 2 | take database
if [ -n "$python" ]; then
    mkdir -p "$work/db"
    "$python" - "$work/db" /usr/share/common-licenses <<'EOF'
import sys, sqlite3, os
outdir, src = sys.argv[1], sys.argv[2]
words = open(os.path.join(src, "GPL-3"), encoding="utf-8").read().split()
for name, rows, page in (("tiny", 5, 4096), ("words", 2000, 4096), ("big", 40000, 1024)):
    path = f"{outdir}/{name}.sqlite"
    con = sqlite3.connect(path)
    con.execute(f"PRAGMA page_size = {page}")
    con.execute("CREATE TABLE t (id INTEGER PRIMARY KEY, word TEXT, n INTEGER, x REAL)")
    con.executemany("INSERT INTO t VALUES (?, ?, ?, ?)", ((i, words[i % len(words)], i * 7919 % 10007, i / 3) for i in range(rows)))
    con.execute("CREATE INDEX t_word ON t (word)")
    con.commit()
    con.close()
EOF
    made db database
fi

# --- fonts
files '*.ttf' /usr/share/fonts | spread 4 | take font
files '*.otf' /usr/share/fonts | spread 3 | take font
files '*.woff2' /root/.rustup /usr/share | spread 3 | take font
files '*.woff' /usr/share /usr/lib | spread 1 | take font

# --- other binary formats: gettext catalogues, Python byte code, time
# zone files, terminfo entries, Java classes
files '*.mo' /usr/share/locale | spread 6 | take other
files '*.pyc' /usr/lib/python3 | spread 4 | take other
files '*' /usr/share/zoneinfo/Europe | spread 3 | take other
files '*' /usr/share/terminfo /lib/terminfo | spread 3 | take other
files '*.class' /usr/share | spread 1 | take other
files '*.gpg' /usr/share/keyrings | spread 3 | take other
files '*.pickle' "${pylib:-/nonexistent}" | spread 2 | take other

# --- encrypted: openssl enc with a salt, which it puts behind "Salted__"
# (written here as openssl does, so that a fixed salt keeps the corpus the
# same), and without, which is noise from the first byte and can only read
# as noise
if have openssl; then
    mkdir -p "$work/encrypted"
    for f in "${plain[@]:0:2}"; do
        {
            printf 'Salted__\x00\x11\x22\x33\x44\x55\x66\x77'
            openssl enc -aes-256-cbc -pbkdf2 -pass pass:corpus -S 0011223344556677 -in "$f"
        } >"$work/encrypted/$(basename "$f").enc"
    done
    openssl enc -aes-256-cbc -pbkdf2 -pass pass:corpus -nosalt -in "${plain[0]}" \
        -out "$work/encrypted/$(basename "${plain[0]}")-nosalt.enc"
    made encrypted encrypted
fi

count=$(find "$out" -path "$work" -prune -o -type f -print | wc -l)
echo "$count files in $(find "$out" -mindepth 1 -maxdepth 1 -type d ! -name .work | wc -l) kinds: $out" >&2
echo "$out"
