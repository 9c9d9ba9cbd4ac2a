#!/usr/bin/env python3
"""The web edition in a real browser: Debian's chromium, headless, driven
through chromium-driver by python3-selenium, over sites opened from file://
(and once from a static server).

    site_test.py --tool TOOL --browser VOLANTIS --sample DIR --hostile DIR
                 --scale DIR --source SAMPLE.ved --out DIR [--axe axe.min.js]

Over the sites of the sample, the hostile and the scale edition, a table of
finds typed into the header's field (a prefix with several matches, the
same in lower case, a later word of a name, a town, a ZIP code, a keyword, a
word with a hyphen, text that matches nothing) lists exactly the entries
`query --name` and `query --text` give, and the keywords that begin with it,
or says "Nothing matches" with the nearest names marked as such; the
results are walked with the arrow keys and opened with Enter; every tel:
link dials the digits it shows; an entry keeps its page and anchor in an
edition with one more item at the front. A keyword leads to its entries
(with town and phone) and to a card whose contact card reads back; the name
pages hold every name once; the chart and the profile's figures are the
edition's (F9 of the browser). Every kind of page at 1280x800 and 360x740
scrolls no wider than the window, has no axe-core violation of the WCAG 2.0,
2.1 and 2.2 A and AA rules, and is saved as a screenshot under --out, with an
entry, a find's results and the first two pages of a place printed to PDF
(pdftoppm). On the hostile edition's site its text shows as text and no
script of it runs. Before the browser: every page parses as HTML5 without
an error, has a language, no file passes 512 kB, and nothing is loaded from
outside.

Exits 77 (skipped) when the browser, its driver, selenium or axe-core is
missing, saying which.
"""
import argparse
import base64
import html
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


# --- Before the browser ----------------------------------------------------

def static_checks(site, parse=True, outside=()):
    """`outside`: the links out of the site that its entries' records give
    (their e-mail and web addresses), each on an <a> alone; no other."""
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
            if url.startswith("tel:"):
                continue
            if url in outside and text[m.start() - 2:m.start()] == "<a":
                continue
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


def find_text(text):
    """What the find searches for: letters in capitals, blanks trimmed
    (ASCII is enough for the texts of the tables below)."""
    return text.upper().strip(" ")


def query_items(tool, edition, option, text):
    """The item numbers `query` chooses for one selector (grep's statuses)."""
    p = subprocess.run([tool, "query", str(edition), option, text, "--format", "json"],
                       capture_output=True)
    if p.returncode == 1:
        return set()
    if p.returncode != 0:
        sys.exit(f"query {option} {text!r}: exit {p.returncode}: {p.stderr.decode(errors='replace')}")
    return {it["item"] for it in json.loads(p.stdout)["items"]}


def run_find(d, text, more=True):
    """Types `text` into the header's find, presses Enter, waits for the
    results and, with `more` and at most 300 results, opens every "N more";
    returns the panel's entries (item numbers, in the order shown), its
    keywords and the number of entries it says it found."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    d.execute_script("document.getElementById('find-results').replaceChildren()")
    box = d.find_element(By.ID, "find-text")
    box.clear()
    box.send_keys(text)
    box.send_keys(Keys.ENTER)
    panel = wait(d, lambda: d.execute_script(
        "const p = document.querySelector('#find-results .panel[data-done]');"
        "return p && p.dataset.find === arguments[0] ? p : null;", text), f"the find of {text!r}")
    if panel is None:
        return None, None, None
    total = int(panel.get_attribute("data-entries"))
    while more and total <= 300:
        more = d.find_elements(By.CSS_SELECTOR, "#find-results button.more:not([hidden])")
        if not more:
            break
        before = len(d.find_elements(By.CSS_SELECTOR, "#find-results ol.found li"))
        more[0].click()
        if not wait(d, lambda: len(d.find_elements(By.CSS_SELECTOR, "#find-results ol.found li"))
                    > before, f"more results of {text!r}"):
            break
    entries = d.execute_script("return [...document.querySelectorAll("
                               "'#find-results ol.found li')].map(li => +li.dataset.entry)")
    keywords = d.execute_script("return [...document.querySelectorAll("
                                "'#find-results ul.keywords li')].map(li => [li.dataset.keyword,"
                                " li.querySelector('.where').textContent])")
    return entries, keywords, total


def find_table(items):
    """Texts for the find, chosen from an edition's own items: a prefix with
    several matches, the same in lower case, a surname or a later word of a
    name, a town, a ZIP code, a keyword, a word with a hyphen, and text that
    matches nothing."""
    texts = []
    names = sorted(it["name"] for it in items)
    for n in (2, 3):
        prefixes = {}
        for name in names:
            prefixes.setdefault(name[:n], []).append(name)
        several = [p for p, v in prefixes.items() if len(v) >= 3 and p.strip() and p.isascii()]
        if several:
            texts += [several[0], several[0].lower()]
            break
    later = [w for it in items for w in re.split(r"[ /]", it["name"])[1:]
             if len(w) > 3 and w.isalpha() and w.isascii()]
    if later:
        texts.append(later[len(later) // 2].lower())
    us = [it for it in items if it["location"]["kind"] == "us"]
    if us:
        it = us[len(us) // 2]
        for line in it["lines"]:
            if line.endswith(it["location"]["zip"]):
                town = line[: -len(it["location"]["zip"]) - 4].strip()
                if town.isascii() and town:
                    texts.append(town.lower())
        texts.append(it["location"]["zip"])
    kws = sorted({k for it in items for k in it["keywords"] if k.isascii()})
    if kws:
        texts.append(kws[len(kws) // 3].lower())
    hyphened = [w for it in items for l in it["lines"][1:] for w in l.split()
                if "-" in w and w.isascii() and not w.startswith("-")]
    if hyphened:
        texts.append(hyphened[0])
    texts += ["zzzq qqzz", "Q"]
    return texts


def finds(d, site, tool, edition, items, tag):
    """The find against query: the entries are exactly those whose name
    begins with the text (query --name) or whose lines hold its words
    (query --text); the keywords those that begin with it; "Nothing
    matches" where there are none."""
    by_item = {it["item"]: it for it in items}
    all_keywords = {}
    for it in items:
        for k in it["keywords"]:
            all_keywords[k] = all_keywords.get(k, 0) + 1
    texts = find_table(items)
    open_page(d, site, "index.html")
    for text in texts:
        want = set()
        if find_text(text):
            want = query_items(tool, edition, "--name", text) | query_items(tool, edition, "--text", text)
        got, kws, total = run_find(d, text)
        if got is None:
            continue
        if total != len(want) or not set(got) <= want or len(got) != len(set(got)) or \
                (total <= 300 and len(got) != total):
            fault(f"{tag} find {text!r}: {len(got)} entries, query gives {len(want)}: "
                  f"{sorted(set(got) ^ want)[:8]} differ")
        want_kw = {k for k in all_keywords if k.startswith(find_text(text))}
        if {k for k, _ in kws if k in all_keywords} != want_kw:
            fault(f"{tag} find {text!r}: keywords {kws[:5]}, not {sorted(want_kw)[:5]}")
        for k, count in kws:
            if k in all_keywords and not count.startswith(f"{all_keywords[k]} "):
                fault(f"{tag} find {text!r}: keyword {k} with {count!r}, not {all_keywords[k]}")
        none = d.execute_script("const p = document.querySelector('#find-results .none');"
                                "return p ? p.textContent : null")
        if not want and not kws:
            if none != f"Nothing matches {find_text(text)}":
                fault(f"{tag} find {text!r}: says {none!r}, not that nothing matches")
            marked = d.execute_script("return !!document.querySelector('#find-results .suggest')"
                                      " && document.querySelectorAll('#find-results ul.suggestions"
                                      " li[data-suggestion]').length")
            if items and not marked:
                fault(f"{tag} find {text!r}: no nearest names marked as such")
        elif none is not None:
            fault(f"{tag} find {text!r}: says {none!r} with {len(got)} entries")
        # Each result: the name, then the town and the first phone.
        for li in d.execute_script("return [...document.querySelectorAll('#find-results ol.found li')]"
                                   ".slice(0, 3).map(li => [+li.dataset.entry,"
                                   " li.querySelector('.who').textContent])"):
            if by_item[li[0]]["name"] != li[1]:
                fault(f"{tag} find {text!r}: entry {li[0]} shown as {li[1]!r}")
    print(f"{tag}: {len(texts)} finds compared with query: {texts}")


def keyboard(d, site, items):
    """Only the keyboard: type, Enter, the arrow keys down the results and
    back, Enter opens the entry."""
    from selenium.webdriver.common.by import By
    from selenium.webdriver.common.keys import Keys
    open_page(d, site, "index.html")
    text = find_table(items)[0]
    got, _, _ = run_find(d, text, more=False)
    if not got or len(got) < 3:
        fault(f"keyboard: the find of {text!r} gives {got}")
        return
    active = lambda: d.execute_script("const a = document.activeElement;"
                                      "return a.closest('li') ? +a.closest('li').dataset.entry : a.id")
    d.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    first = active()
    d.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    second = active()
    d.switch_to.active_element.send_keys(Keys.ARROW_UP)
    back = active()
    if [first, second, back] != [got[0], got[1], got[0]]:
        fault(f"keyboard: the arrows went {[first, second, back]}, the results are {got[:2]}")
    d.switch_to.active_element.send_keys(Keys.ARROW_UP)
    if active() != "find-text":
        fault(f"keyboard: up from the first result goes to {active()!r}, not the field")
    d.switch_to.active_element.send_keys(Keys.ARROW_DOWN)
    href = d.switch_to.active_element.get_attribute("href")
    d.switch_to.active_element.send_keys(Keys.ENTER)
    wait(d, lambda: d.current_url == href, "Enter to open the entry")
    anchor = href.split("#")[1]
    name = d.execute_script("const e = document.getElementById(arguments[0]);"
                            "return e ? e.querySelector('h3').textContent : null", anchor)
    if name != next(it["name"] for it in items if it["item"] == got[0]):
        fault(f"keyboard: Enter opened {href} showing {name!r}")
    print(f"keyboard: down, down, up, up, down and Enter through the find of {text!r}")


def tel_links(site):
    """Every tel: link dials the digits of the number it shows."""
    n = 0
    for f in site.glob("*.html"):
        text = f.read_text(encoding="utf-8")
        for m in re.finditer(r'<a href="tel:([^"]*)"[^>]*>([^<]*)</a>', text):
            n += 1
            if re.sub(r"\D", "", m.group(1)) != re.sub(r"\D", "", m.group(2)) or \
                    not re.fullmatch(r"[0-9-]+", m.group(1)):
                fault(f"{f.name}: tel:{m.group(1)} for {m.group(2)!r}")
    if n == 0:
        fault("no tel: link on any page")
    return n


def card_uids(site):
    """Each entry's contact card on its page has the UID that cards.vcf gives
    it, and no two entries share one."""
    on_pages = []
    for f in site.glob("*.html"):
        for href in re.findall(r'class="vcard" download="[^"]*" href="data:text/vcard;charset=utf-8,([^"]*)"',
                               f.read_text(encoding="utf-8")):
            on_pages += re.findall(r"^UID[^:]*:(.*)$", urllib.parse.unquote(href).replace("\r\n ", ""),
                                   re.M)
    whole = re.findall(r"^UID[^:]*:(.*)$", (site / "cards.vcf").read_text(encoding="utf-8")
                       .replace("\r\n ", ""), re.M)
    on_pages = [u.strip() for u in on_pages]
    whole = [u.strip() for u in whole]
    if sorted(on_pages) != sorted(whole) or len(set(whole)) != len(whole):
        fault(f"{site.name}: {len(on_pages)} cards on the pages, {len(whole)} in cards.vcf, "
              f"{len(set(whole))} UIDs")
    return len(whole)


def anchors(site):
    """Each entry's anchor and the page it is on."""
    where = {}
    for f in site.glob("*.html"):
        for a in re.findall(r'<article class="card" id="([^"]+)"', f.read_text(encoding="utf-8")):
            if a in where:
                fault(f"{site.name}: the anchor {a} on {where[a]} and {f.name}")
            where[a] = f.name
    return where


def stable_anchors(tool, source, out):
    """An entry keeps its page and anchor in an edition with one more item
    at the front."""
    text = Path(source).read_text(encoding="utf-8")
    first = text.index("\nitem\n")
    extra = ("\nitem\nwhere: MA 01001\nkeywords: COOKING\n| AAA FIRST NEW ENTRY\n"
             "| 1 MAIN ST\n| AGAWAM MA 01001\n| 413-555-0100\n")
    more = out / "one-more.ved"
    more.write_text(text[:first] + extra + text[first:], encoding="utf-8")
    run(tool, "build", str(more), str(out / "one-more-edition"))
    run(tool, "site", str(out / "one-more-edition"), str(out / "one-more-site"))
    before, after = anchors(out / "sample-site"), anchors(out / "one-more-site")
    items = json.loads(run(tool, "export", str(out / "one-more-edition"), "--format", "json"))["items"]
    if items[0]["name"] != "AAA FIRST NEW ENTRY":
        fault(f"one more: the new item is not at the front ({items[0]['name']!r})")
    moved = [a for a in before if after.get(a) != before[a]]
    if moved or len(after) != len(before) + 1:
        fault(f"one more item: {len(moved)} anchors moved or went ({moved[:3]}); "
              f"{len(after)} anchors, {len(before)} before")
    print(f"one more item at the front: {len(before)} entries keep page and anchor")
    # Two entries of one name at one place: each its own card and anchor.
    twice = out / "twice.ved"
    twice.write_text(text[:first] + extra + extra + text[first:], encoding="utf-8")
    run(tool, "build", str(twice), str(out / "twice-edition"))
    run(tool, "site", str(out / "twice-edition"), str(out / "twice-site"))
    if card_uids(out / "twice-site") != len(before) + 2 or len(anchors(out / "twice-site")) != len(before) + 2:
        fault("two entries of one name and place: not two cards and two anchors")


def keyword_to_card(d, site, items, keyword):
    """keywords.html leads to the keyword's entries, each with its town and
    phone; the first leads to its card, whose contact card reads back."""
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
    rows = d.execute_script("""
        const h = document.getElementById(arguments[0]); const out = [];
        for (let e = h.nextElementSibling; e && e.tagName !== 'H2'; e = e.nextElementSibling)
          if (e.tagName === 'UL') for (const li of e.children)
            out.push([li.querySelector('a').textContent, li.querySelector('.town').textContent,
                      li.querySelector('.tel').textContent]);
        return out;""", anchor)
    want = [it for it in items if keyword in it["keywords"]]
    if d.find_element(By.ID, anchor).text != keyword or [r[0] for r in rows] != [it["name"] for it in want]:
        fault(f"keyword {keyword}: entries {rows[:3]} not {[it['name'] for it in want][:3]}")
    for (name, town, tel), it in zip(rows, want):
        lines = " ".join(it["lines"])
        if town not in lines or tel not in lines or (it["location"]["kind"] == "us" and not town):
            fault(f"keyword {keyword}: {name} with town {town!r} and phone {tel!r}")
    first = d.find_element(By.CSS_SELECTOR, f"#{anchor} ~ ul.entries li a")
    name = first.text
    first.click()
    wait(d, lambda: "#item-" in d.current_url, "the entry's card")
    card = d.find_element(By.ID, d.current_url.split("#")[1])
    if card.find_element(By.TAG_NAME, "h3").text != name:
        fault(f"{d.current_url}: the card shows {card.find_element(By.TAG_NAME, 'h3').text!r}")
    it = next(i for i in want if i["name"] == name)
    href = card.find_element(By.CSS_SELECTOR, "a.vcard").get_attribute("href")
    head, _, data = href.partition(",")
    vc = vobject.readOne(urllib.parse.unquote(data))
    if head != "data:text/vcard;charset=utf-8" or vc.fn.value != it["name"]:
        fault(f"{name}: its card {head!r} names {vc.fn.value!r}")
    if it["location"]["kind"] == "us" and vc.adr.value.code != it["location"]["zip"]:
        fault(f"{name}: its card's ZIP {vc.adr.value.code!r}")
    print(f"keyword {keyword}: {len(rows)} entries with town and phone; {name}'s card read back")


def name_pages(d, site, items):
    """The name pages list every name once, in name order, each linked to
    its entry's card."""
    by_number = {it["name_number"]: it for it in items}
    seen = []
    pages = sorted(site.glob("names-*.html"), key=lambda p: int(p.stem.split("-")[1]))
    cards = {}
    for f in site.glob("*.html"):
        for a, h in re.findall(r'<article class="card" id="([^"]+)"[^>]*>\s*<h3[^>]*>([^<]*)</h3>',
                               f.read_text(encoding="utf-8")):
            cards[f"{f.name}#{a}"] = html.unescape(h)
    for p in pages:
        open_page(d, site, p.name)
        for nid, href, text in d.execute_script("""return [...document.querySelectorAll('li[id^=n]')]
                .map(li => [li.id, li.querySelector('a').getAttribute('href'),
                            li.querySelector('a').textContent]);"""):
            k = int(nid[1:])
            seen.append(k)
            if by_number[k]["name"] != text or cards.get(href) != text:
                fault(f"{p.name}: name {k} {text!r} links {href} ({cards.get(href)!r})")
    if seen != list(range(1, len(items) + 1)):
        fault(f"name pages: {len(seen)} names of {len(items)}, or out of order")
    print(f"name pages: {len(pages)} pages, each of {len(items)} names once")


PROFILE_WORDS = {"Date created": "Date of this edition", "Number of records": "Entries",
                 "Number of keywords": "Keywords", "Number of GEO's": "Places",
                 "Number of SCF's": "ZIP areas", "Number of states": "States",
                 "Number of countries": "Countries", "Records with an address":
                 "Entries with an address", "Records with no address": "Entries without an address"}


def profile(d, site, items, browser, edition):
    from selenium.webdriver.common.by import By
    open_page(d, site, "profile.html")
    bars = d.execute_script("""return [...document.querySelectorAll('.chart .bar')].map(
        r => [r.dataset.state, +r.dataset.count, r.getBoundingClientRect().width]);""")
    counts = {}
    for it in items:
        if it["location"]["kind"] == "us":
            counts[it["location"]["state"]] = counts.get(it["location"]["state"], 0) + 1
    if {s: c for s, c, _ in bars} != counts or len(bars) != len(counts):
        fault(f"chart: bars {bars} not the states' counts {counts}")
    most = max((c for _, c, _ in bars), default=1)
    widest = max((w for _, _, w in bars), default=1)
    for s, c, w in bars:
        if abs(w - widest * c / most) > 2.01:
            fault(f"chart: the bar of {s} ({c}) is {w} wide")
    rows = {r.find_element(By.TAG_NAME, "th").text: r.find_element(By.TAG_NAME, "td").text
            for r in d.find_elements(By.CSS_SELECTOR, "table.profile tr")}
    compared = 0
    for line in screen(browser, edition, "F9"):
        m = re.fullmatch(r"\s+(.+?):\s*(.+?)\s*", line)
        if m and m.group(1) in PROFILE_WORDS:
            compared += 1
            if rows.get(PROFILE_WORDS[m.group(1)]) != m.group(2):
                fault(f"profile: {PROFILE_WORDS[m.group(1)]} {rows.get(PROFILE_WORDS[m.group(1)])!r},"
                      f" F9 shows {m.group(2)!r}")
    if compared != len(PROFILE_WORDS):
        fault(f"profile: {compared} of F9's figures found")
    print(f"chart: {len(bars)} bars; profile: {len(rows)} figures")


def pages_of(site):
    """One page of every kind."""
    places = sorted(p.name for p in site.glob("zip-*.html")) or \
        sorted(p.name for p in site.glob("no-address*.html"))
    kinds = ["index.html", "names-1.html", "keywords.html", "kw-1.html", "geo.html",
             "profile.html", "your-database.html", "ordering.html", "other-databases.html"]
    kinds += places[:1] + sorted(p.name for p in site.glob("country-*.html"))[:1]
    kinds += sorted(p.name for p in site.glob("no-address*.html"))[:1]
    return kinds


AXE_TAGS = ["wcag2a", "wcag2aa", "wcag21a", "wcag21aa", "wcag22aa"]


def axe_check(d, source, what):
    d.execute_script(source)
    result = d.execute_async_script(
        "const done = arguments[arguments.length - 1];"
        "axe.run(document, {runOnly: {type: 'tag', values: arguments[0]}})"
        ".then(r => done(r.violations.map(v => [v.id, v.impact, v.help,"
        " v.nodes.slice(0, 3).map(n => n.target.join(' '))])), e => done([['error', String(e)]]));",
        AXE_TAGS)
    for v in result:
        fault(f"axe on {what}: {v}")


def layout_and_axe(d, site, out, axe, tag, items):
    """Every kind of page at 1280x800 and 360x740: no sideways scrolling,
    no axe violation of WCAG 2.0, 2.1 and 2.2 A and AA, also with a find's
    results open; screenshots of each kind."""
    source = axe.read_text(encoding="utf-8")
    pages = pages_of(site)
    text = find_table(items)[0]
    for width, height in ((1280, 800), (360, 740)):
        viewport(d, width, height)
        for page in pages:
            open_page(d, site, page)
            sw, iw = d.execute_script(
                "return [document.documentElement.scrollWidth, window.innerWidth]")
            if sw != iw:
                fault(f"{tag} {page} at {width}x{height}: scroll width {sw}, window {iw}")
            axe_check(d, source, f"{tag} {page} at {width}")
            if width == 360 and page == "profile.html":
                small = d.execute_script("return Math.min(...[...document.querySelectorAll("
                                         "'.chart .label, .chart .count')].map("
                                         "e => parseFloat(getComputedStyle(e).fontSize)))")
                if small < 12:
                    fault(f"{tag} profile at 360: chart labels of {small} px")
            d.save_screenshot(str(out / f"{tag}-{Path(page).stem}-{width}x{height}.png"))
        # An entry, opened by its link, and a find's results.
        place = next(p for p in pages if p.startswith(("zip-", "no-address")))
        anchor = re.search(r'<article class="card" id="([^"]+)"',
                           (site / place).read_text(encoding="utf-8")).group(1)
        d.get((site / place).as_uri() + "#" + anchor)
        wait(d, lambda: d.execute_script("return document.readyState") == "complete", "the entry")
        d.save_screenshot(str(out / f"{tag}-entry-{width}x{height}.png"))
        open_page(d, site, "index.html")
        run_find(d, text, more=False)
        top = d.execute_script("return document.querySelector('#find-results ol.found li')"
                               ".getBoundingClientRect().top")
        if top > height:
            fault(f"{tag} find at {width}x{height}: the first result at {top} px, below the fold")
        axe_check(d, source, f"{tag} find results at {width}")
        d.save_screenshot(str(out / f"{tag}-find-{width}x{height}.png"))
    # The dark palette, where the system asks for it: its contrast too.
    viewport(d, 1280, 800)
    d.execute_cdp_cmd("Emulation.setEmulatedMedia",
                      {"features": [{"name": "prefers-color-scheme", "value": "dark"}]})
    for page in ("index.html", next(p for p in pages if p.startswith(("zip-", "no-address")))):
        open_page(d, site, page)
        axe_check(d, source, f"{tag} {page} in the dark palette")
        d.save_screenshot(str(out / f"{tag}-{Path(page).stem}-dark-1280x800.png"))
    open_page(d, site, "index.html")
    run_find(d, text, more=False)
    axe_check(d, source, f"{tag} find results in the dark palette")
    d.save_screenshot(str(out / f"{tag}-find-dark-1280x800.png"))
    d.execute_cdp_cmd("Emulation.setEmulatedMedia", {"features": []})
    print(f"{tag}: {len(pages)} pages at two sizes and in the dark palette; "
          f"axe ({', '.join(AXE_TAGS)}) on each")


def print_pdf(d, site, out, tag):
    """The largest place page printed: several entries in each of its
    columns; its first two pages as PNG through pdftoppm."""
    place = max(site.glob("*.html"), key=lambda p: p.read_text(encoding="utf-8").count('class="card"'))
    open_page(d, site, place.name)
    cards = d.execute_script("return document.querySelectorAll('.card').length")
    pdf = d.execute_cdp_cmd("Page.printToPDF", {"printBackground": True, "paperWidth": 8.27,
                                                 "paperHeight": 11.69})
    path = out / f"{tag}-print.pdf"
    path.write_bytes(base64.b64decode(pdf["data"]))
    run("pdftoppm", "-f", "1", "-l", "2", "-r", "80", "-png", str(path), str(out / f"{tag}-print"))
    info = run("pdfinfo", str(path)).decode()
    pages = int(re.search(r"Pages:\s+(\d+)", info).group(1))
    if pages > max(1, cards // 12):
        fault(f"print of {place.name}: {pages} pages for {cards} entries")
    print(f"print of {place.name}: {cards} entries on {pages} pages")


def static_server(d, site, items):
    """The find from a static server (the pages as http:// URLs)."""
    # -u: the server's line with its port comes at once, also where
    # PYTHONUNBUFFERED is not set (a pipe is block-buffered otherwise, and
    # the readline below would wait for ever).
    server = subprocess.Popen([sys.executable, "-u", "-m", "http.server", "0", "--bind", "127.0.0.1"],
                              cwd=site, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline()
        port = int(re.search(r"port (\d+)", line).group(1))
        d.get(f"http://127.0.0.1:{port}/index.html")
        wait(d, lambda: d.execute_script("return document.readyState") == "complete", "the server")
        text = find_table(items)[0]
        got, _, _ = run_find(d, text)
        if not got:
            fault(f"static server: the find of {text!r} gives {got}")
        print(f"static server: the find of {text!r} gives {len(got or [])} entries")
    finally:
        server.terminate()
        server.wait(timeout=10)


def hostile(d, site, items):
    from selenium.webdriver.common.by import By
    pages = sorted(p.name for p in site.glob("*.html"))
    heads = []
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
        heads += [h.get_attribute("textContent") for h in d.find_elements(By.CSS_SELECTOR, "article h3")]
    if sorted(heads) != sorted(it["name"] for it in items):
        fault(f"hostile cards: headings {heads[:4]}")
    open_page(d, site, "index.html")
    for text in ("</script", "' onmouse", "a&b", "<img src=x onerror=alert(1)>"):
        entries, _, _ = run_find(d, text)
        if entries is None or d.execute_script("return window.__dialogs.length"):
            fault(f"hostile find {text!r}: {entries!r}")
    print(f"hostile: {len(pages)} pages show their text as text; no script of it runs")


ACCENTED = ("First name,Last name,Street,City,State,ZIP,Country,Phone,Email,Web,Keywords\n"
            "Renée,Côté,12 Rue St-Denis,Montréal,QC,H2J 2L3,CANADA,+1 514-555-0104,"
            "renee@example.org,https://example.org/renee,HIKING\n"
            "John,Smith,1 Main St,Springfield,MA,01101,,413-555-0101,,,HIKING\n"
            "Zdeněk,Dvořák,Na Příkopě 1,Praha,,110 00,CZECH REPUBLIC,,,,HIKING\n")


def accented(d, tool, out):
    """A member list with accents: the card, the lists and the find show
    the name and the town as the record writes them, the e-mail and web
    addresses are links, and the find reaches the entry by the folded item
    text as query does and by the name typed as written."""
    from selenium.webdriver.common.by import By
    work = out / "accented"
    work.mkdir()
    (work / "m.csv").write_text(ACCENTED, encoding="utf-8")
    run(tool, "build", "m.csv", "ed", cwd=work)
    site = work / "site"
    run(tool, "site", str(work / "ed"), str(site))
    static_checks(site, outside=("mailto:renee@example.org", "https://example.org/renee"))
    items = json.loads(run(tool, "export", str(work / "ed"), "--format", "json"))["items"]
    renee = [it["item"] for it in items if it["name"] == "COTE/RENEE"]
    if len(renee) != 1:
        fault(f"accented: the items {[it['name'] for it in items]}")
        return
    renee = renee[0]
    card = [p for p in site.glob("country-canada*.html")]
    if len(card) != 1:
        fault(f"accented: the country pages {card}")
        return
    open_page(d, site, card[0].name)
    art = d.find_element(By.CSS_SELECTOR, "article.card")
    if art.find_element(By.CSS_SELECTOR, "h3").text != "Renée Côté":
        fault(f"accented card: the name {art.find_element(By.CSS_SELECTOR, 'h3').text!r}")
    lines = [s.text for s in art.find_elements(By.CSS_SELECTOR, ".lines > span, .lines .adr > span")]
    if "Montréal QC H2J 2L3" not in lines or "12 Rue St-Denis" not in lines:
        fault(f"accented card: the lines {lines}")
    mail = [a.get_attribute("href") for a in art.find_elements(By.CSS_SELECTOR, "a[href^='mailto:']")]
    if mail != ["mailto:renee@example.org"]:
        fault(f"accented card: the mailto links {mail}")
    web = [a.get_attribute("href") for a in art.find_elements(By.CSS_SELECTOR, ".web a")]
    if web != ["https://example.org/renee"]:
        fault(f"accented card: the web links {web}")
    d.save_screenshot(str(out / "accented-entry-1280x800.png"))
    for page in ("names-1.html", "kw-1.html"):
        open_page(d, site, page)
        rows = d.execute_script("return [...document.querySelectorAll('ul.entries li')].map("
                                "li => [li.querySelector('a').textContent,"
                                " li.querySelector('.town').textContent])")
        if ["Renée Côté", "Montréal"] not in rows or ["John Smith", "Springfield"] not in rows:
            fault(f"accented {page}: the rows {rows}")
    open_page(d, site, "index.html")
    for text, also in (("rene", True), ("cote", True), ("Renée", False), ("Côté", False),
                       ("Renée Côté", False), ("smith", True), ("Zoë", False)):
        entries, _, _ = run_find(d, text)
        want = {renee} if text.lower() not in ("smith", "zoë") else set()
        if text == "smith":
            want = {it["item"] for it in items if it["name"] == "SMITH/JOHN"}
        if also:
            q = query_items(tool, work / "ed", "--name", text) | query_items(tool, work / "ed", "--text", text)
            if q != want:
                fault(f"accented: query finds {sorted(q)} for {text!r}, not {sorted(want)}")
        if entries is None or set(entries) != want:
            fault(f"accented find {text!r}: {entries}, not {sorted(want)}")
            continue
        if renee in want:
            who = d.execute_script("return [...document.querySelectorAll('#find-results ol.found li')]"
                                   ".map(li => li.querySelector('.who').textContent + '|' +"
                                   " li.querySelector('.where').textContent)")
            if who != ["Renée Côté|Montréal · +1"]:
                fault(f"accented find {text!r}: shows {who}")
    # Letters that the page's code table does not hold either: the find
    # spells them as the item text does.
    dvorak = {it["item"] for it in items if it["name"].startswith("DVORAK/")}
    for text in ("Dvořák", "Zdeněk Dvořák", "dvorak"):
        entries, _, _ = run_find(d, text)
        if len(dvorak) != 1 or entries is None or set(entries) != dvorak:
            fault(f"accented find {text!r}: {entries}, not {sorted(dvorak)}")
    print("accented: the card, the lists and the find show Renée Côté of Montréal; "
          "rene, cote, Renée and Côté find her, and Dvořák finds Zdeněk Dvořák")


def timed(what, f, *args):
    import time
    t = time.monotonic()
    f(*args)
    print(f"  ({what}: {time.monotonic() - t:.1f} s)")


def main():
    ap = argparse.ArgumentParser()
    for a in ("--tool", "--browser", "--sample", "--hostile", "--scale", "--out", "--source"):
        ap.add_argument(a, required=True)
    ap.add_argument("--axe")
    a = ap.parse_args()
    out = Path(a.out)
    shutil.rmtree(out, ignore_errors=True)
    out.mkdir(parents=True)
    sample_site, hostile_site, scale_site = out / "sample-site", out / "hostile-site", out / "scale-site"
    run(a.tool, "site", a.sample, str(sample_site))
    run(a.tool, "site", a.hostile, str(hostile_site))
    run(a.tool, "site", a.scale, str(scale_site))
    static_checks(sample_site)
    static_checks(hostile_site)
    # The scale edition: every page and piece within the limit, every link inside.
    static_checks(scale_site, parse=False)
    largest = max((f.stat().st_size, f.name) for f in scale_site.iterdir()
                  if f.suffix in (".html", ".js", ".css"))
    print(f"scale site: {len(list(scale_site.iterdir()))} files, the largest {largest[1]} "
          f"of {largest[0]} bytes")
    cards = sum(card_uids(s) for s in (sample_site, hostile_site))
    print(f"{cards} contact cards on the pages carry the UIDs of cards.vcf")
    tels = sum(tel_links(s) for s in (sample_site, hostile_site))
    print(f"{tels} tel: links dial the digits they show")
    stable_anchors(a.tool, a.source, out)
    items = json.loads(run(a.tool, "export", a.sample, "--format", "json"))["items"]
    hostile_items = json.loads(run(a.tool, "export", a.hostile, "--format", "json"))["items"]
    scale_items = json.loads(run(a.tool, "export", a.scale, "--format", "json"))["items"]
    axe = Path(a.axe) if a.axe else None
    if axe is None or not axe.exists():
        skip(f"axe-core is not installed at {a.axe} (make test installs it with npm ci)")
    d, profile_dir = start_browser()
    try:
        timed("finds", finds, d, sample_site, a.tool, a.sample, items, "sample")
        timed("hostile finds", finds, d, hostile_site, a.tool, a.hostile, hostile_items, "hostile")
        timed("scale finds", finds, d, scale_site, a.tool, a.scale, scale_items, "scale")
        timed("keyboard", keyboard, d, sample_site, items)
        timed("static server", static_server, d, sample_site, items)
        timed("keyword to card", keyword_to_card, d, sample_site, items, "COOKING")
        timed("name pages", name_pages, d, sample_site, items)
        timed("profile", profile, d, sample_site, items, a.browser, a.sample)
        timed("layout and axe", layout_and_axe, d, sample_site, out, axe, "sample", items)
        timed("print", print_pdf, d, sample_site, out, "sample")
        timed("accented", accented, d, a.tool, out)
        timed("hostile", hostile, d, hostile_site, hostile_items)
        timed("hostile layout and axe", layout_and_axe, d, hostile_site, out, axe, "hostile",
              hostile_items)
    finally:
        d.quit()
        shutil.rmtree(profile_dir, ignore_errors=True)
    shutil.rmtree(scale_site, ignore_errors=True)
    if faults:
        print(f"{len(faults)} faults")
        return 1
    print(f"screenshots in {out}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
