#!/usr/bin/env python3
"""Hostile inputs against the program's resource ceilings.

Makes each input in a scratch folder, runs quillform-cli on it under
/usr/bin/time and prints wall time, peak memory and how the run ended. Every
input must finish within 20 s and 1 GiB, either done or refused with a message.

    bench/ceilings.py BUILD_DIR [NAME...]
"""
import os
import random
import subprocess
import sys
import tempfile
import time
import zipfile

LIMIT_SECONDS = 20
LIMIT_BYTES = 1 << 30

NS = 'xmlns:w="http://schemas.openxmlformats.org/wordprocessingml/2006/main"'
CONTENT_TYPES = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Types xmlns="http://schemas.openxmlformats.org/package/2006/content-types">'
    '<Default Extension="rels" ContentType="application/vnd.openxmlformats-package.relationships+xml"/>'
    '<Default Extension="xml" ContentType="application/xml"/>'
    '<Override PartName="/word/document.xml" '
    'ContentType="application/vnd.openxmlformats-officedocument.wordprocessingml.document.main+xml"/>'
    '</Types>')
ROOT_RELS = (
    '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
    '<Relationships xmlns="http://schemas.openxmlformats.org/package/2006/relationships">'
    '<Relationship Id="rId1" '
    'Type="http://schemas.openxmlformats.org/officeDocument/2006/relationships/officeDocument" '
    'Target="word/document.xml"/></Relationships>')


def write_docx(path, body_chunks):
    """body_chunks yields bytes of the body, streamed into the entry."""
    with zipfile.ZipFile(path, 'w', zipfile.ZIP_DEFLATED) as z:
        z.writestr('[Content_Types].xml', CONTENT_TYPES)
        z.writestr('_rels/.rels', ROOT_RELS)
        with z.open('word/document.xml', 'w', force_zip64=True) as part:
            part.write(('<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                        f'<w:document {NS}><w:body>').encode())
            for chunk in body_chunks:
                part.write(chunk)
            part.write(b'</w:body></w:document>')


def big_main_part(path):
    # About 1 GiB of paragraphs with enough variety to pack at roughly 1:150,
    # under any per-entry ratio limit.
    rng = random.Random(1)
    words = [''.join(rng.choice('abcdefghij') for _ in range(6)) for _ in range(4096)]

    def chunks():
        total = 0
        while total < (1 << 30):
            text = ' '.join(rng.choice(words) for _ in range(40))
            chunk = f'<w:p><w:r><w:t>{text}</w:t></w:r></w:p>'.encode() * 64
            total += len(chunk)
            yield chunk
    write_docx(path, chunks())


def million_tags(path):
    def chunks():
        tags = ''.join(f'{{{{T{i % 1000}}}}} ' for i in range(1000))
        para = f'<w:p><w:r><w:t xml:space="preserve">{tags}</w:t></w:r></w:p>'.encode()
        for _ in range(1000):
            yield para
    write_docx(path, chunks())


def deep_nesting(path):
    # Real documents nest a few dozen levels; this nests far beyond, and packs
    # tightly enough to look like a bomb by its ratio alone.
    write_docx(path, [b'<w:p>' + b'<w:smartTag>' * 200000 + b'</w:smartTag>' * 200000 + b'</w:p>'])


def rtf_pars(path):
    with open(path, 'wb') as f:
        f.write(b'{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 {{Name}}')
        f.write(b'\\par' * (5 * 1000 * 1000))
        f.write(b'}')


def rtf_text(path, size):
    with open(path, 'wb') as f:
        f.write(b'{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 \\{\\{Name\\}\\}\\par ')
        line = b'Some words of an ordinary paragraph, {\\b bold} and {\\i italic}.\\par\n' * 1000
        for _ in range((size - 100) // len(line)):
            f.write(line)
        f.write(b'}')


def docx_text(path, size):
    para = b'<w:p><w:r><w:t>Some words of an ordinary paragraph, and some more of them.</w:t></w:r></w:p>' * 1000
    write_docx(path, [b'<w:p><w:r><w:t>{{Name}}</w:t></w:r></w:p>'] + [para] * (size // len(para)))


def tags(path, count):
    def chunks():
        for start in range(0, count, 1000):
            text = ''.join(f'{{{{T{i % 1000}}}}} ' for i in range(start, min(count, start + 1000)))
            yield f'<w:p><w:r><w:t xml:space="preserve">{text}</w:t></w:r></w:p>'.encode()
    write_docx(path, chunks())


def values_keys(path, values_path):
    tags = ''.join(f'{{{{K{i}}}}} ' for i in range(1000))
    write_docx(path, [f'<w:p><w:r><w:t xml:space="preserve">{tags}</w:t></w:r></w:p>'.encode()])
    with open(values_path, 'w') as f:
        f.write('{' + ','.join(f'"K{i}": "v{i}"' for i in range(100000)) + '}')


def csv_columns(path, csv_path):
    write_docx(path, [b'<w:p><w:r><w:t>{{C1}} {{C39999}}</w:t></w:r></w:p>'])
    with open(csv_path, 'w') as f:
        f.write(','.join(f'C{i}' for i in range(40000)) + '\n')
        f.write(','.join(f'v{i}' for i in range(40000)) + '\n')


def same_names(path, csv_path):
    write_docx(path, [b'<w:p><w:r><w:t>{{Name}}</w:t></w:r></w:p>'])
    with open(csv_path, 'w') as f:
        f.write('Name\n' + 'Same\n' * 3000)


def run(cli, args, scratch):
    t0 = time.monotonic()
    proc = subprocess.run(['/usr/bin/time', '-f', '%M', cli] + args, cwd=scratch,
                          capture_output=True, text=True, errors='replace')
    wall = time.monotonic() - t0
    lines = proc.stderr.strip().splitlines()
    peak_kib = int(lines.pop()) if lines and lines[-1].isdigit() else 0
    lines = [line for line in lines if not line.startswith('Command exited')]
    said = lines[-1] if lines else (proc.stdout.strip().splitlines() or [''])[-1]
    return wall, peak_kib * 1024, proc.returncode, said


def main():
    if len(sys.argv) < 2:
        print(__doc__)
        return 2
    cli = os.path.join(os.path.abspath(sys.argv[1]), 'src', 'cli', 'quillform-cli')
    wanted = set(sys.argv[2:])
    cases = [
        ('docx main part of 1 GiB: scan', 'big.docx', big_main_part, lambda d: ['scan', 'big.docx']),
        ('docx main part of 1 GiB: build', 'big.docx', big_main_part, lambda d: ['build', 'big.docx', '-o', 'out.docx']),
        ('docx nested 200,000 deep: scan', 'deep.docx', deep_nesting, lambda d: ['scan', 'deep.docx']),
        ('docx of 1,000,000 tags: scan', 'million.docx', million_tags, lambda d: ['scan', 'million.docx']),
        ('docx of 1,000,000 tags: build', 'million.docx', million_tags,
         lambda d: ['build', 'million.docx', '-o', 'out.docx', '--set', 'T1=x']),
        ('RTF of 5,000,000 \\par: build', 'pars.rtf', rtf_pars, lambda d: ['build', 'pars.rtf', '-o', 'out.rtf']),
        ('RTF of 488 MiB: build', 'huge.rtf', lambda p: rtf_text(p, 488 << 20),
         lambda d: ['build', 'huge.rtf', '-o', 'out.rtf']),
        # The largest inputs each ceiling lets through.
        ('RTF of 64 MiB of text: build', 'text64.rtf', lambda p: rtf_text(p, 64 << 20),
         lambda d: ['build', 'text64.rtf', '-o', 'out.rtf']),
        ('docx main part of 95 MiB: build', 'text95.docx', lambda p: docx_text(p, 95 << 20),
         lambda d: ['build', 'text95.docx', '-o', 'out.docx', '--set', 'Name=x']),
        ('docx of 200,000 tags: build', 'tags200k.docx', lambda p: tags(p, 200000),
         lambda d: ['build', 'tags200k.docx', '-o', 'out.docx', '--set', 'T1=x']),
        ('--values with 100,000 keys: build', 'keys.docx', lambda p: values_keys(p, p + '.json'),
         lambda d: ['build', 'keys.docx', '-o', 'out.docx', '--values', 'keys.docx.json']),
        ('CSV of 40,000 columns: batch', 'cols.docx', lambda p: csv_columns(p, p + '.csv'),
         lambda d: ['batch', 'cols.docx', '--csv', 'cols.docx.csv', '-o', 'cols-out']),
        ('3,000 rows of one file name: batch', 'same.docx', lambda p: same_names(p, p + '.csv'),
         lambda d: ['batch', 'same.docx', '--csv', 'same.docx.csv', '-o', 'same-out', '--name', '{Name}']),
    ]
    print(f'{"case":42} {"seconds":>8} {"peak MiB":>9}  exit  within  message')
    failed = False
    with tempfile.TemporaryDirectory(prefix='qf-ceilings-') as scratch:
        for title, name, make, args in cases:
            if wanted and not any(w in title for w in wanted):
                continue
            path = os.path.join(scratch, name)
            if make and not os.path.exists(path):
                make(path)
            wall, peak, code, said = run(cli, args(scratch), scratch)
            ok = wall <= LIMIT_SECONDS and peak <= LIMIT_BYTES
            failed |= not ok
            print(f'{title:42} {wall:8.2f} {peak / (1 << 20):9.0f}  {code:4}  {"yes" if ok else "NO":>6}  '
                  f'{said[:90]}', flush=True)
    return 1 if failed else 0


if __name__ == '__main__':
    sys.exit(main())
