#!/usr/bin/env python3
"""page_layout.py: what the browser check needs around a page.

  page_layout.py probe PAGE COPY WIDTH|PAPER
      writes COPY: PAGE in a frame WIDTH px wide with a measuring script added
      (the page itself has none), or PAGE with an @page rule for PAPER (A4,
      letter) to print it.
  page_layout.py faults DOM WIDTH
      reads the measured DOM (chromium --dump-dom of a probe) and prints every
      fault of the layout at a window WIDTH px wide: the page wider than the
      window, a chart out of its aspect or past the window, a table past the
      window outside a scrolling box.
  page_layout.py pdf PAGE BBOX
      reads the words of a printed print copy of PAGE (pdftotext -bbox) and
      fails unless the mark of every table heading of PAGE is in the text and
      no word lies past a page's edge.
"""
import html
import html.parser
import re
import sys

# Runs after layout; the results go into the DOM as one attribute.
PROBE = r'''<script>
window.addEventListener('load', () => {
  const faults = [];
  const w = window.innerWidth;
  const doc = document.documentElement;
  if (doc.scrollWidth > w + 1) faults.push('page ' + doc.scrollWidth + ' px wide in ' + w);
  document.querySelectorAll('svg').forEach((s, k) => {
    const r = s.getBoundingClientRect(), vb = s.viewBox.baseVal;
    const want = vb.height / vb.width, got = r.height / r.width;
    if (Math.abs(got - want) > 0.02 * want)
      faults.push('chart ' + k + ' aspect ' + got.toFixed(3) + ' not ' + want.toFixed(3));
    if (r.right > w + 1) faults.push('chart ' + k + ' reaches ' + r.right + ' px');
  });
  document.querySelectorAll('table').forEach((t, k) => {
    const r = t.getBoundingClientRect();
    if (r.right <= w + 1) return;
    let p = t, scrolls = false;
    for (; p && p !== document.body; p = p.parentElement) {
      const o = getComputedStyle(p).overflowX;
      if ((o === 'auto' || o === 'scroll') && p.getBoundingClientRect().right <= w + 1)
        scrolls = true;
    }
    if (!scrolls) faults.push('table ' + k + ' reaches ' + r.right + ' px');
  });
  const top = window.parent.document.body;
  top.setAttribute('data-layout', faults.length ? faults.join('; ') : 'ok');
  top.setAttribute('data-width', String(w));
});
</script>
'''


MARK = '<span style="font-size:2px">zq{}qz</span>'


def probe(page, copy, how):
    with open(page, encoding='utf-8') as f:
        text = f.read()
    if not how.isdigit():
        # Every table heading carries a tiny numbered mark: the printed text
        # must hold every mark, so no column may be cut off (a browser prints
        # no text outside the page).
        marks = iter(range(1 << 30))
        text = re.sub(r'<th(\s[^>]*)?>', lambda m: m.group(0) + MARK.format(next(marks)), text)
        with open(copy, 'w', encoding='utf-8') as f:
            f.write(text.replace(
                '</head>', f'<style>@page {{ size: {how} portrait; }}</style>\n</head>', 1))
        return
    # A headless window is at least 500 px wide: the page is measured in a
    # frame of the width asked for, and the results go up into this document.
    measured = text.replace('</head>', PROBE + '</head>', 1)
    with open(copy, 'w', encoding='utf-8') as f:
        f.write('<!DOCTYPE html>\n<html><head><meta charset="utf-8"></head>'
                '<body style="margin:0">'
                f'<iframe style="border:0" width="{how}" height="1200" '
                f'srcdoc="{html.escape(measured, quote=True)}"></iframe></body></html>\n')


def faults(dom, width):
    with open(dom, encoding='utf-8') as f:
        text = f.read()
    found = re.search(r'data-layout="([^"]*)"', text)
    seen = re.search(r'data-width="([^"]*)"', text)
    if not found or not seen:
        sys.exit(f'{dom}: the layout was not measured')
    if seen.group(1) != str(width):
        sys.exit(f'{dom}: measured at {seen.group(1)} px, not {width}')
    if found.group(1) != 'ok':
        sys.exit(f'{dom}: {html.unescape(found.group(1))}')


class Headings(html.parser.HTMLParser):
    """The text of every <th> of the page, in order."""

    def __init__(self):
        super().__init__()
        self.cells, self.depth, self.text = [], 0, []

    def handle_starttag(self, tag, attrs):
        if tag == 'th':
            self.depth, self.text = 1, []

    def handle_endtag(self, tag):
        if tag == 'th' and self.depth:
            self.cells.append(' '.join(self.text))
            self.depth = 0

    def handle_data(self, data):
        if self.depth:
            self.text.append(data)


def pdf(page, bbox):
    reader = Headings()
    with open(page, encoding='utf-8') as f:
        reader.feed(f.read())
    with open(bbox, encoding='utf-8') as f:
        text = f.read()
    pages = [(float(w), float(h), body) for w, h, body in re.findall(
        r'<page width="([\d.]+)" height="([\d.]+)">(.*?)</page>', text, re.S)]
    if not pages:
        sys.exit(f'{bbox}: no pages')
    words, bad = [], []
    for width, height, body in pages:
        for x0, y0, x1, y1, word in re.findall(
                r'<word xMin="([\d.-]+)" yMin="([\d.-]+)" xMax="([\d.-]+)" yMax="([\d.-]+)">'
                r'([^<]*)</word>', body):
            if float(x0) < 0 or float(x1) > width or float(y0) < 0 or float(y1) > height:
                bad.append(word)
            words.append(html.unescape(word))
    if bad:
        sys.exit(f'{bbox}: {len(bad)} words past the page edge, e.g. {bad[:5]}')
    # The marks of the print copy (probe): one per heading, in any order.
    found = set(int(k) for k in re.findall(r'zq(\d+)qz', ' '.join(words)))
    lost = [k for k in range(len(reader.cells)) if k not in found]
    if lost:
        sys.exit(f'{bbox}: {len(lost)} of {len(reader.cells)} table headings not printed, '
                 f'e.g. {[reader.cells[k] for k in lost[:6]]}')
    print(f'{bbox}: {len(pages)} pages, every one of {len(reader.cells)} table headings printed')


def main():
    what = sys.argv[1] if len(sys.argv) > 1 else ''
    if what == 'probe' and len(sys.argv) == 5:
        probe(sys.argv[2], sys.argv[3], sys.argv[4])
    elif what == 'faults' and len(sys.argv) == 4:
        faults(sys.argv[2], int(sys.argv[3]))
    elif what == 'pdf' and len(sys.argv) == 4:
        pdf(sys.argv[2], sys.argv[3])
    else:
        sys.exit(__doc__)


if __name__ == '__main__':
    main()
