#!/usr/bin/env python3
"""The web edition in a real browser: Debian's chromium, headless, driven
through chromium-driver by python3-selenium, over sites opened from file://.

    site_test.py --tool TOOL --browser VOLANTIS --sample DIR --hostile DIR
                 --out DIR [--axe axe.min.js]

On the sample edition's site: the NAME and KEYWORD finds, typed into the
front page's fields and run with Enter, reach the entry the browser's own
finds reach (its headless --print-screen) for a table of texts; a keyword
leads to its items and an item to its contact card; the name pages hold
every item exactly once; the chart's bars and the profile's figures are the
edition's; at 1280x800 and 360x740 the pages are saved as screenshots under
--out and scroll no wider than the window; axe-core reports no violation.
On the hostile edition's site its text shows as text and no script of it
runs. Before the browser: every page parses as HTML5 without an error, has
a language, no page passes 512 kB, and nothing is loaded from outside.

Exits 77 (skipped) when the browser, its driver, selenium or axe-core is
missing, saying which.
"""
import argparse
import base64
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import urllib.parse
from pathlib import Path

LIMIT = 512 * 1024
faults = []


def fault(what):
    faults.append(what)
    print("FAULT:", what, flush=True)


def skip(why):
    print(f"skipped: {why}")
    sys.exit(77)


def run(*cmd, cwd=None):
    p = subprocess.run(list(cmd), capture_output=True, cwd=cwd)
    if p.returncode != 0:
        sys.exit(f"{' '.join(map(str, cmd))}: exit {p.returncode}: {p.stderr.decode(errors='replace')}")
    return p.stdout


# --- What the terminal browser shows -------------------------------------

def screen(browser, edition, keys):
    out = run(browser, "-C", str(edition), "--print-screen", keys).decode("utf-8")
    return out.split("\n")


def box_text(line):
    """The 44 columns of a box's text (columns 33 to 76)."""
    return line[32:76].rstrip()


def terminal_name_find(browser, edition, text):
    rows = screen(browser, edition, f"F3 F6 '{text}' Enter")
    item = [box_text(rows[r]) for r in range(2, 13)]
    return box_text(rows[15]).strip(), item


def terminal_keyword_find(browser, edition, text):
    rows = screen(browser, edition, f"F4 F6 '{text}' Enter")
    m = re.fullmatch(r"(\S+) +(\d+)", rows[18][32:76].strip())
    item = [box_text(rows[r]) for r in range(2, 13)]
    return (m.group(1), int(m.group(2))) if m else (None, None), item


def trim_item(lines):
    while lines and lines[-1] == "":
        lines = lines[:-1]
    return lines


# --- Before the browser ----------------------------------------------------

def static_checks(site, parse=True):
    try:
        import html5lib
    except ImportError:
        html5lib = None
        print("note: python3-html5lib is missing; pages are not parsed strictly")
    if not parse:
        html5lib = None
    present = {f.name for f in site.iterdir()}
    for f in sorted(site.iterdir()):
        size = f.stat().st_size
        if f.suffix in (".html", ".js", ".css") and size > LIMIT:
            fault(f"{f.name}: {size} bytes, over 512 kB")
        if f.suffix != ".html":
            continue
        text = f.read_text(encoding="utf-8")
        if html5lib is not None:
            try:
                html5lib.HTMLParser(strict=True).parse(text)
            except Exception as e:
                fault(f"{f.name}: not well-formed HTML5: {e}")
        if not text.startswith("<!DOCTYPE html>") or '<html lang="' not in text:
            fault(f"{f.name}: no doctype or no lang")
        for m in re.finditer(r'\s(?:src|href)="([^"]*)"', text):
            url = m.group(1)
            if re.match(r"[a-z][a-z0-9+.-]*:", url, re.I) and not url.startswith("data:text/vcard"):
                fault(f"{f.name}: loads or links {url[:60]!r} outside the site")
            elif not url.startswith(("#", "data:")) and url.split("#")[0] not in present:
                fault(f"{f.name}: links {url!r}, which the site has not")


# --- In the browser --------------------------------------------------------

def start_browser():
    try:
        from selenium import webdriver
        from selenium.webdriver.chrome.service import Service
    except ImportError as e:
        skip(f"python3-selenium is not installed ({e})")
    chromium = os.environ.get("VOLANTIS_CHROMIUM") or shutil.which("chromium")
    driver = os.environ.get("VOLANTIS_CHROMEDRIVER") or shutil.which("chromedriver")
    if not chromium:
        skip("chromium is not installed (or set VOLANTIS_CHROMIUM)")
    if not driver:
        skip("chromium-driver is not installed (or set VOLANTIS_CHROMEDRIVER)")
    profile = tempfile.mkdtemp(prefix="volantis-chromium-")
    o = webdriver.ChromeOptions()
    o.binary_location = chromium
    for a in ("--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
              "--disable-background-networking", "--disable-component-update", "--disable-sync",
              f"--user-data-dir={profile}", "--window-size=1280,800", "--hide-scrollbars"):
        o.add_argument(a)
    if os.geteuid() == 0:
        o.add_argument("--no-sandbox")
    d = webdriver.Chrome(service=Service(driver), options=o)
    d.set_script_timeout(60)
    # Every dialog a page might open is recorded instead.
    d.execute_cdp_cmd("Page.addScriptToEvaluateOnNewDocument", {"source": """
        window.__dialogs = [];
        for (const f of ['alert', 'confirm', 'prompt', 'print'])
          window[f] = function (x) { window.__dialogs.push(f + ':' + x); };
    """})
    return d, profile


def wait(d, cond, what, timeout=20):
    from selenium.webdriver.support.ui import WebDriverWait
    try:
        return WebDriverWait(d, timeout).until(lambda _: cond())
    except Exception:
        fault(f"timed out waiting for {what}")
        return None


def open_page(d, site, name):
    d.get((site / name).as_uri())
    wait(d, lambda: d.execute_script("return document.readyState") == "complete", f"{name} to load")


def viewport(d, width, height):
    d.execute_cdp_cmd("Emulation.setDeviceMetricsOverride",
                      {"width": width, "height": height, "deviceScaleFactor": 1,
                       "mobile": width < 500})


def run_find(d, field, text, marker):
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    d.execute_script("document.getElementById('found').replaceChildren()")
    box = d.find_element(By.ID, field)
    box.clear()
    box.send_keys(text)
    box.send_keys(Keys.ENTER)
    found = wait(d, lambda: d.find_elements(By.CSS_SELECTOR, f"#found section[{marker}]"),
                 f"the find of {text!r}")
    if not found:
        return None, []
    s = found[0]
    entry = s.find_element(By.CSS_SELECTOR, ".entry").text
    lines = [e.get_attribute("textContent") for e in s.find_elements(By.CSS_SELECTOR, ".lines span")]
    return entry, lines


NAME_FINDS = ["micro", "MICRO MENTOR SOFTWARE", "a", "b", " the ", "zz", "zzzz", "!", "24",
              "amer", "ame", "bay", "co", "col", "q", "xyz", "na", "nat", "national", "mz",
              "1", "9", "~"]
KEYWORD_FINDS = ["abuse/", "abuse", "a", "zzz", "800", "800#", "ca", "cook", "0", "9209",
                 "9210", "!", "z", "kitchen-", "m"]


def finds(d, site, browser, edition):
    open_page(d, site, "index.html")
    for text in NAME_FINDS:
        want_name, want_item = terminal_name_find(browser, edition, text)
        got_name, got_lines = run_find(d, "name-find", text, "data-name")
        if got_name != want_name:
            fault(f"name find {text!r}: {got_name!r}, the browser shows {want_name!r}")
        if trim_item(got_lines[:11]) != trim_item(want_item):
            fault(f"name find {text!r}: item lines {got_lines[:11]} not {want_item}")
    for text in KEYWORD_FINDS:
        (want_kw, want_count), want_item = terminal_keyword_find(browser, edition, text)
        got, got_lines = run_find(d, "keyword-find", text, "data-keyword")
        if got is None or got.split() != [want_kw, str(want_count)]:
            fault(f"keyword find {text!r}: {got!r}, the browser shows {want_kw} {want_count}")
        if trim_item(got_lines[:11]) != trim_item(want_item):
            fault(f"keyword find {text!r}: item lines {got_lines[:11]} not {want_item}")
    print(f"{len(NAME_FINDS)} name finds and {len(KEYWORD_FINDS)} keyword finds compared")


def keyword_to_card(d, site, items, keyword):
    from selenium.webdriver.common.by import By
    import vobject
    open_page(d, site, "keywords.html")
    links = [a for a in d.find_elements(By.CSS_SELECTOR, "td a") if a.text == keyword]
    if len(links) != 1:
        fault(f"keywords.html: {len(links)} links for {keyword}")
        return
    links[0].click()
    wait(d, lambda: "#k" in d.current_url, "the keyword's page")
    anchor = d.current_url.split("#")[1]
    section = d.find_element(By.ID, anchor)
    names = d.execute_script("""
        const h = document.getElementById(arguments[0]); const out = [];
        for (let e = h.nextElementSibling; e && e.tagName !== 'H2'; e = e.nextElementSibling)
          if (e.tagName === 'OL') for (const a of e.querySelectorAll('a')) out.push(a.textContent);
        return out;""", anchor)
    want = [it["name"] for it in items if keyword in it["keywords"]]
    if section.text != keyword or names != want:
        fault(f"keyword {keyword}: items {names} not {want}")
    # The first of them, and its card.
    first = d.find_element(By.CSS_SELECTOR, f"#{anchor} ~ ol a")
    first.click()
    wait(d, lambda: "#i" in d.current_url, "the item's page")
    m = int(d.current_url.split("#i")[1])
    it = items[m - 1]
    art = d.find_element(By.ID, f"i{m}")
    if art.find_element(By.TAG_NAME, "h2").text != it["name"]:
        fault(f"item {m}: heading {art.find_element(By.TAG_NAME, 'h2').text!r}")
    href = art.find_element(By.CSS_SELECTOR, "a.card").get_attribute("href")
    head, _, data = href.partition(",")
    card = vobject.readOne(urllib.parse.unquote(data))
    if head != "data:text/vcard;charset=utf-8" or card.fn.value != it["name"]:
        fault(f"item {m}: its card {head!r} names {card.fn.value!r}")
    if it["location"]["kind"] == "us" and card.adr.value.code != it["location"]["zip"]:
        fault(f"item {m}: its card's ZIP {card.adr.value.code!r}")
    print(f"keyword {keyword}: {len(names)} items; item {m}'s card read back")


def name_pages(d, site, items):
    seen_names, seen_items = [], []
    pages = sorted(site.glob("names-*.html"), key=lambda p: int(p.stem.split("-")[1]))
    for p in pages:
        open_page(d, site, p.name)
        got = d.execute_script("""return [...document.querySelectorAll('li[id^=n]')].map(
            li => [li.id, li.querySelector('a').getAttribute('href')]);""")
        for nid, href in got:
            seen_names.append(int(nid[1:]))
            seen_items.append(int(href.split("#i")[1]))
    n = len(items)
    if sorted(seen_names) != list(range(1, n + 1)) or sorted(seen_items) != list(range(1, n + 1)):
        fault(f"name pages: {len(seen_names)} names, {len(set(seen_items))} items of {n}")
    by_name = sorted(items, key=lambda it: it["name_number"])
    if [by_name[k - 1]["item"] for k in seen_names] != seen_items:
        fault("name pages: a name links to another item")
    print(f"name pages: {len(pages)} pages, each of {n} items once")


def profile(d, site, items, browser, edition):
    from selenium.webdriver.common.by import By
    open_page(d, site, "profile.html")
    bars = d.execute_script("""return [...document.querySelectorAll('svg rect.bar')].map(
        r => [r.dataset.state, +r.dataset.count, r.getBBox().width]);""")
    counts = {}
    for it in items:
        if it["location"]["kind"] == "us":
            counts[it["location"]["state"]] = counts.get(it["location"]["state"], 0) + 1
    if {s: c for s, c, _ in bars} != counts or len(bars) != len(counts):
        fault(f"chart: bars {bars} not the states' counts {counts}")
    most = max((c for _, c, _ in bars), default=1)
    widest = max((w for _, _, w in bars), default=1)
    for s, c, w in bars:
        if abs(w - widest * c / most) > 1.01:
            fault(f"chart: the bar of {s} ({c}) is {w} wide")
    rows = {r.find_element(By.TAG_NAME, "th").text: r.find_element(By.TAG_NAME, "td").text
            for r in d.find_elements(By.CSS_SELECTOR, "table.profile tr")}
    for line in screen(browser, edition, "F9"):
        m = re.fullmatch(r"\s+(.+?):\s*(.+?)\s*", line)
        if m and rows.get(m.group(1)) != m.group(2):
            fault(f"profile: {m.group(1)} {rows.get(m.group(1))!r}, F9 shows {m.group(2)!r}")
    print(f"chart: {len(bars)} bars; profile: {len(rows)} figures")


PAGES = ["index.html", "names-1.html", "items-1.html", "keywords.html", "kw-1.html", "geo.html",
         "geo-1.html", "profile.html", "your-database.html", "ordering.html",
         "other-databases.html"]


def layout_and_axe(d, site, out, axe, tag):
    for width, height in ((1280, 800), (360, 740)):
        viewport(d, width, height)
        for page in PAGES:
            open_page(d, site, page)
            sw, iw = d.execute_script(
                "return [document.documentElement.scrollWidth, window.innerWidth]")
            if sw != iw:
                fault(f"{tag} {page} at {width}x{height}: scroll width {sw}, window {iw}")
            if page in ("index.html", "items-1.html", "profile.html"):
                d.save_screenshot(str(out / f"{tag}-{Path(page).stem}-{width}x{height}.png"))
    viewport(d, 1280, 800)
    if axe is None:
        return
    source = axe.read_text(encoding="utf-8")
    for page in PAGES:
        open_page(d, site, page)
        d.execute_script(source)
        result = d.execute_async_script(
            "const done = arguments[arguments.length - 1];"
            "axe.run(document).then(r => done(r.violations.map(v => [v.id, v.impact, v.help,"
            " v.nodes.slice(0, 3).map(n => n.target.join(' '))])), e => done([['error', String(e)]]));")
        for v in result:
            fault(f"axe on {tag} {page}: {v}")
    print(f"{tag}: {len(PAGES)} pages at two sizes; axe on each")


def hostile(d, site, items):
    from selenium.webdriver.common.by import By
    pages = sorted(p.name for p in site.glob("*.html"))
    for page in pages:
        open_page(d, site, page)
        state = d.execute_script("""return {
            dialogs: window.__dialogs,
            scripts: [...document.scripts].map(s => s.getAttribute('src')),
            images: document.images.length,
            handlers: [...document.querySelectorAll('*')].flatMap(
                e => [...e.attributes].filter(a => a.name.startsWith('on')).map(a => a.name)),
            links: [...document.querySelectorAll('a[href]')].map(a => a.getAttribute('href'))
                .filter(h => /^\\s*javascript:/i.test(h))};""")
        if state["dialogs"] or state["images"] or state["handlers"] or state["links"]:
            fault(f"hostile {page}: {state}")
        if [s for s in state["scripts"] if s not in ("find-index.js", "find.js")]:
            fault(f"hostile {page}: scripts {state['scripts']}")
    open_page(d, site, "items-1.html")
    heads = [h.get_attribute("textContent") for h in d.find_elements(By.CSS_SELECTOR, "article h2")]
    if heads != [it["name"] for it in items]:
        fault(f"hostile items: headings {heads}")
    shown = [s.get_attribute("textContent")
             for s in d.find_elements(By.CSS_SELECTOR, f"#i1 .lines span")]
    want = [l for l in items[0]["lines"][1:len(shown) + 1]]
    if shown != want:
        fault(f"hostile item 1: lines {shown} not {want}")
    open_page(d, site, "index.html")
    for text, marker in (("</script", "data-name"), ("' onmouse", "data-name"), ("a&b", "data-keyword")):
        field = "name-find" if marker == "data-name" else "keyword-find"
        entry, lines = run_find(d, field, text, marker)
        if entry is None or d.execute_script("return window.__dialogs.length"):
            fault(f"hostile find {text!r}: {entry!r}")
    print(f"hostile: {len(pages)} pages show their text as text; no script of it runs")


def timed(what, f, *args):
    import time
    t = time.monotonic()
    f(*args)
    print(f"  ({what}: {time.monotonic() - t:.1f} s)")


def main():
    ap = argparse.ArgumentParser()
    for a in ("--tool", "--browser", "--sample", "--hostile", "--scale", "--out"):
        ap.add_argument(a, required=True)
    ap.add_argument("--axe")
    a = ap.parse_args()
    out = Path(a.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    sample_site, hostile_site = out / "sample-site", out / "hostile-site"
    run(a.tool, "site", a.sample, str(sample_site))
    run(a.tool, "site", a.hostile, str(hostile_site))
    static_checks(sample_site)
    static_checks(hostile_site)
    # The scale edition: every page within the limit and every link inside.
    scale_site = out / "scale-site"
    run(a.tool, "site", a.scale, str(scale_site))
    static_checks(scale_site, parse=False)
    largest = max(f.stat().st_size for f in scale_site.glob("*.html"))
    print(f"scale site: {len(list(scale_site.iterdir()))} files, the largest page {largest} bytes")
    shutil.rmtree(scale_site)
    items = json.loads(run(a.tool, "export", a.sample, "--format", "json"))["items"]
    hostile_items = json.loads(run(a.tool, "export", a.hostile, "--format", "json"))["items"]
    axe = Path(a.axe) if a.axe else None
    if axe is None or not axe.exists():
        skip(f"axe-core is not installed at {a.axe} (make test installs it with npm ci)")
    d, profile_dir = start_browser()
    try:
        timed("finds", finds, d, sample_site, a.browser, a.sample)
        timed("keyword to card", keyword_to_card, d, sample_site, items, "COOKING")
        timed("name pages", name_pages, d, sample_site, items)
        timed("profile", profile, d, sample_site, items, a.browser, a.sample)
        timed("layout and axe", layout_and_axe, d, sample_site, out, axe, "sample")
        timed("hostile", hostile, d, hostile_site, hostile_items)
        timed("hostile layout and axe", layout_and_axe, d, hostile_site, out, axe, "hostile")
    finally:
        d.quit()
        shutil.rmtree(profile_dir, ignore_errors=True)
    if faults:
        print(f"{len(faults)} faults")
        return 1
    print(f"screenshots in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
