#!/usr/bin/env bash
# Makes the docx-*.docx fixtures with other producers (pandoc, LibreOffice,
# python-docx). Run once by hand; the results are committed, so the tests need
# none of these tools.
#   apt-get install -y pandoc libreoffice-writer-nogui python3-docx
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# pandoc: headings, strong and emphasised tags, a table, a line break.
cat > "$work/pandoc.md" <<'MD'
# Offer for {{Customer}}

Dear {{Name}}, the total of **{{Total}}** is due on *{{Date}}*.\
Second line with {{Line}}.

| Item | Price |
|------|-------|
| {{Item}} | {{Price}} |

Closing {{Sign}}
MD
pandoc "$work/pandoc.md" -o "$here/docx-pandoc.docx"

# LibreOffice: a header with a tag, a tag whose middle is in another font,
# bold/italic tags, a tab, a table, a 10.5 pt paragraph.
cat > "$work/lo.fodt" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:font-face-decls>
  <style:font-face style:name="Liberation Serif" svg:font-family="'Liberation Serif'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
  <style:font-face style:name="DejaVu Sans Mono" svg:font-family="'DejaVu Sans Mono'" xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"/>
 </office:font-face-decls>
 <office:styles>
  <style:style style:name="Standard" style:family="paragraph">
   <style:text-properties style:font-name="Liberation Serif" fo:font-size="12pt"/>
  </style:style>
 </office:styles>
 <office:automatic-styles>
  <style:style style:name="Small" style:family="paragraph" style:parent-style-name="Standard">
   <style:text-properties fo:font-size="10.5pt"/>
  </style:style>
  <style:style style:name="B" style:family="text"><style:text-properties fo:font-weight="bold"/></style:style>
  <style:style style:name="I" style:family="text"><style:text-properties fo:font-style="italic"/></style:style>
  <style:style style:name="Mono" style:family="text"><style:text-properties style:font-name="DejaVu Sans Mono"/></style:style>
  <style:style style:name="Red" style:family="text"><style:text-properties fo:color="#ff0000" fo:background-color="#ffff00"/></style:style>
  <style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/><style:header-style/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="PL">
   <style:header><text:p text:style-name="Standard">Header {{HeaderTag}}</text:p></style:header>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:p text:style-name="Standard">To {{Cus<text:span text:style-name="Mono">tom</text:span>er}} at<text:tab/>{{Address}}<text:line-break/>City: <text:span text:style-name="B">{{City}}</text:span> <text:span text:style-name="I">{{Zip}}</text:span></text:p>
   <text:p text:style-name="Small">Small {{Small}} and <text:span text:style-name="Red">{{Red}}</text:span></text:p>
   <table:table table:name="T">
    <table:table-column table:number-columns-repeated="2"/>
    <table:table-row>
     <table:table-cell office:value-type="string"><text:p text:style-name="Standard">{{A1}}</text:p></table:table-cell>
     <table:table-cell office:value-type="string"><text:p text:style-name="Standard">{{B1}}</text:p><text:p text:style-name="Standard">more</text:p></table:table-cell>
    </table:table-row>
   </table:table>
   <text:p text:style-name="Standard">End {{End}}</text:p>
  </office:text>
 </office:body>
</office:document>
XML
soffice -env:UserInstallation="file://$work/profile" --headless --convert-to docx \
    --outdir "$work" "$work/lo.fodt" >/dev/null
cp "$work/lo.docx" "$here/docx-libreoffice.docx"

# python-docx: its default template (Word's styles and theme), a tag split
# over runs as Word splits them, a heading, a highlighted tag, a header tag.
/usr/bin/python3 - "$here/docx-python-docx.docx" <<'PY'
import sys
from docx import Document
from docx.enum.text import WD_COLOR_INDEX
from docx.shared import Pt, RGBColor

doc = Document()
doc.sections[0].header.paragraphs[0].text = "Header {{HeaderTag}}"
doc.add_heading("Report {{Title}}", level=1)
p = doc.add_paragraph("Client: ")
for text, bold in (("{{Cli", False), ("ent", True), ("}}", False)):
    p.add_run(text).bold = bold
p.add_run(" ")
r = p.add_run("{{Marked}}")
r.font.highlight_color = WD_COLOR_INDEX.YELLOW
r.font.color.rgb = RGBColor(0x12, 0x34, 0x56)
r.font.size = Pt(10.5)
r.italic = True
t = doc.add_table(rows=2, cols=2)
t.cell(0, 0).text = "{{R1C1}}"
t.cell(1, 1).text = "{{R2C2}}"
doc.add_paragraph("After the table {{After}}")
doc.save(sys.argv[1])
PY
