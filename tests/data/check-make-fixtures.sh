#!/usr/bin/env bash
# Makes the check-libreoffice.{docx,rtf,doc} fixtures of the template check:
# one document with a tag in each place the scan does not read (header,
# footer, footnote, comment, text box), saved by LibreOffice in its three
# formats. Run once by hand; the results are committed.
#   apt-get install -y libreoffice-writer-nogui
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cat > "$work/check.fodt" <<'XML'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
  xmlns:style="urn:oasis:names:tc:opendocument:xmlns:style:1.0"
  xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
  xmlns:draw="urn:oasis:names:tc:opendocument:xmlns:drawing:1.0"
  xmlns:svg="urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0"
  xmlns:dc="http://purl.org/dc/elements/1.1/"
  xmlns:fo="urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0"
  office:version="1.3" office:mimetype="application/vnd.oasis.opendocument.text">
 <office:automatic-styles>
  <style:page-layout style:name="PL"><style:page-layout-properties fo:page-width="21cm" fo:page-height="29.7cm"/><style:header-style/><style:footer-style/></style:page-layout>
 </office:automatic-styles>
 <office:master-styles>
  <style:master-page style:name="Standard" style:page-layout-name="PL">
   <style:header><text:p>Header {{HeadTag}}</text:p></style:header>
   <style:footer><text:p>Footer {{FootTag}}</text:p></style:footer>
  </style:master-page>
 </office:master-styles>
 <office:body>
  <office:text>
   <text:p>Dear {{Name}}, a note<text:note text:note-class="footnote"><text:note-citation>1</text:note-citation><text:note-body><text:p>Note {{NoteTag}}</text:p></text:note-body></text:note> and a comment<office:annotation><dc:creator>A</dc:creator><text:p>Comment {{CommentTag}}</text:p></office:annotation> here.</text:p>
   <text:p><draw:frame draw:name="Box" text:anchor-type="paragraph" svg:width="5cm" svg:height="2cm"><draw:text-box><text:p>Box {{BoxTag}}</text:p></draw:text-box></draw:frame>After the box {{After}} and {{name}}.</text:p>
  </office:text>
 </office:body>
</office:document>
XML
for format in docx rtf doc; do
    soffice -env:UserInstallation="file://$work/profile" --headless --convert-to "$format" \
        --outdir "$work" "$work/check.fodt" >/dev/null
    cp "$work/check.$format" "$here/check-libreoffice.$format"
done
