// The find in every page's header. What is typed is looked up three ways,
// over the index the tool writes beside the pages (find-index.js and its
// pieces find-*.js, each loaded as a script so that the site works from
// file:// as well as from a server):
//   - the entries whose name begins with it (capitals, blanks trimmed);
//   - the keywords that begin with it, with their numbers of entries;
//   - the entries whose display lines hold each of its words at the start
//     of a word (letters folded to plain capitals).
// The results are listed under the field, a screenful at a time; the arrow
// keys go through them and Enter opens one.
"use strict";
(function () {
  var F = window.VOLANTIS_FIND;
  var form = document.getElementById("find");
  var input = document.getElementById("find-text");
  var out = document.getElementById("find-results");
  if (!F || !form || !input || !out) return;
  // The first results fill about a screen; "N more" adds a longer run.
  var SCREENFUL = 10, MORE = 100;
  var pieces = {}, waiting = {};
  window.VOLANTIS_PIECE = function (key, data) { pieces[key] = data; };

  function load(key) {
    if (pieces[key]) return Promise.resolve(pieces[key]);
    if (waiting[key]) return waiting[key];
    waiting[key] = new Promise(function (resolve, reject) {
      var s = document.createElement("script");
      s.src = "find-" + key + ".js";
      s.onload = function () {
        if (pieces[key]) resolve(pieces[key]);
        else reject(new Error(s.src + " holds no index"));
      };
      s.onerror = function () {
        delete waiting[key];
        reject(new Error("the index file find-" + key + ".js cannot be read"));
      };
      document.head.appendChild(s);
    });
    return waiting[key];
  }

  // Typed text as the edition's bytes (code units 0-255); null when it
  // holds a character that no entry can hold.
  var byGlyph = new Map();
  for (var b = 0; b < 256; b++) byGlyph.set(String.fromCodePoint(F.glyphs[b]), b);
  function bytesOf(text) {
    var o = "";
    for (var ch of text) {
      var c = ch.codePointAt(0);
      if (c >= 32 && c < 127) o += ch;
      else if (byGlyph.has(ch)) o += String.fromCharCode(byGlyph.get(ch));
      else return null;
    }
    return o;
  }
  // Typed text in ASCII, each accented letter as its nearest letters, as
  // the tool writes a name into the item text ("Renée" gives "Renee");
  // null when a character has no ASCII spelling here.
  var NEAREST = {
    "ß": "ss", "æ": "ae", "Æ": "AE", "ø": "o", "Ø": "O", "œ": "oe", "Œ": "OE",
    "ł": "l", "Ł": "L", "đ": "d", "Đ": "D", "ð": "d", "Ð": "D", "þ": "th", "Þ": "TH",
    "ı": "i", "‘": "'", "’": "'", "“": "\"", "”": "\"", "–": "-", "—": "-"
  };
  function asciiOf(text) {
    var o = "";
    for (var ch of text.normalize("NFD")) {
      var c = ch.codePointAt(0);
      if (c >= 0x300 && c <= 0x36f) continue;
      if (c >= 32 && c < 127) o += ch;
      else if (NEAREST[ch] !== undefined) o += NEAREST[ch];
      else return null;
    }
    return o;
  }
  function mapped(bytes, table) {
    var o = "";
    for (var i = 0; i < bytes.length; i++) o += String.fromCharCode(table[bytes.charCodeAt(i)]);
    return o;
  }
  function shown(bytes) {
    var o = "";
    for (var i = 0; i < bytes.length; i++) o += String.fromCodePoint(F.glyphs[bytes.charCodeAt(i)]);
    return o;
  }
  function isWordByte(c) { return F.word.charAt(c) === "1"; }

  // The pieces of a sorted index (each [first key, last key]) that may
  // hold keys beginning with p.
  function piecesFor(ranges, p) {
    var found = [];
    for (var i = 0; i < ranges.length; i++) {
      if (ranges[i][1] < p) continue;
      if (ranges[i][0] > p && !ranges[i][0].startsWith(p)) break;
      found.push(i + 1);
    }
    return found;
  }
  async function rowsBeginning(kind, ranges, p) {
    var rows = [];
    for (var n of piecesFor(ranges, p)) {
      for (var row of await load(kind + "-" + n)) if (row[0].startsWith(p)) rows.push(row);
    }
    return rows;
  }
  // Entry m (from 1) of a list cut into pieces that begin at starts[].
  async function at(kind, starts, m) {
    var c = 0;
    while (c + 1 < starts.length && starts[c + 1] <= m) c++;
    return (await load(kind + "-" + (c + 1)))[m - starts[c]];
  }
  function entry(m) { return at("e", F.entries, m); }
  function lines(m) { return at("l", F.lines, m); }

  function holds(folded, word) {
    for (var line of folded) {
      for (var p = line.indexOf(word); p >= 0; p = line.indexOf(word, p + 1)) {
        if (p === 0 || !isWordByte(line.charCodeAt(p - 1))) return true;
      }
    }
    return false;
  }
  // The entries whose lines hold `word` (folded) at the start of a word.
  // A word of letters and digits alone is answered by the index of the
  // words; any other is looked for in the lines of the entries that hold
  // its first run of letters and digits.
  async function entriesHolding(word) {
    var lead = 0;
    while (lead < word.length && isWordByte(word.charCodeAt(lead))) lead++;
    var set = new Set();
    if (lead === word.length) {
      for (var row of await rowsBeginning("t", F.tokens, word)) for (var m of row[1]) set.add(m);
      return set;
    }
    var from = lead, to;
    if (lead === 0) {
      while (from < word.length && !isWordByte(word.charCodeAt(from))) from++;
    }
    to = from;
    while (to < word.length && isWordByte(word.charCodeAt(to))) to++;
    var candidates = new Set();
    if (to > from) {
      var run = word.substring(from, to);
      for (var r of await rowsBeginning("t", F.tokens, run)) {
        if (lead > 0 && r[0] !== run) continue;
        for (var k of r[1]) candidates.add(k);
      }
    } else {
      for (var all = 1; all <= F.count; all++) candidates.add(all);
    }
    for (var c of candidates) if (holds(await lines(c), word)) set.add(c);
    return set;
  }

  async function findAll(text) {
    var names = await rowsBeginning("n", F.names, text);
    var keywords = await rowsBeginning("k", F.keywords, text);
    var words = mapped(text, F.fold).split(" ").filter(function (w) { return w.length > 0; });
    var holding = null;
    for (var w of words) {
      var s = await entriesHolding(w);
      holding = holding === null ? s : new Set([...holding].filter(function (m) { return s.has(m); }));
      if (holding.size === 0) break;
    }
    var listed = new Set(), order = [];
    for (var n of names) if (!listed.has(n[1])) { listed.add(n[1]); order.push(n[1]); }
    var rest = [];
    for (var m of holding || []) if (!listed.has(m)) rest.push(m);
    var numbered = [];
    for (var e of rest) numbered.push([(await entry(e))[0], e]);
    numbered.sort(function (a, b) { return a[0] - b[0]; });
    for (var x of numbered) order.push(x[1]);
    return { entries: order, keywords: keywords };
  }

  // The names next to where `text` would stand, for a find that matches
  // nothing.
  async function nearest(text) {
    var ranges = F.names;
    if (ranges.length === 0) return [];
    var i = 0;
    while (i + 1 < ranges.length && ranges[i][1] < text) i++;
    var rows = await load("n-" + (i + 1));
    var p = 0;
    while (p < rows.length && rows[p][0] < text) p++;
    return rows.slice(Math.max(p - 2, 0), p + 3).map(function (r) { return r[1]; });
  }

  function el(tag, cls, text) {
    var e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }
  function plural(n, one, many) { return n + " " + (n === 1 ? one : many); }
  async function entryItem(m) {
    var e = await entry(m);
    var li = el("li");
    li.dataset.entry = String(m);
    var a = el("a");
    a.href = e[4];
    // An entry with a record has its name and town as written after its href.
    var written = e.length > 5;
    a.appendChild(el("span", "who", written ? e[5] : shown(e[1])));
    var where = [written ? e[6] : shown(e[2]), shown(e[3])]
      .filter(function (s) { return s.length > 0; }).join(" · ");
    if (where) a.appendChild(el("span", "where", where));
    li.appendChild(a);
    return li;
  }

  var serial = 0;
  async function run(typed) {
    var mine = ++serial;
    var bytes = bytesOf(typed);
    var text = bytes === null ? null : mapped(bytes, F.upper).replace(/^ +| +$/g, "");
    if (text === "") { out.replaceChildren(); return; }
    // Text with accents is also looked up as the item text spells it.
    var ascii = asciiOf(typed);
    if (ascii !== null) ascii = ascii.toUpperCase().replace(/^ +| +$/g, "");
    if (ascii === "" || ascii === text) ascii = null;
    var found = text === null ? { entries: [], keywords: [] } : await findAll(text);
    if (ascii !== null) {
      var also = await findAll(ascii);
      var hadEntry = new Set(found.entries), hadKeyword = new Set(found.keywords.map(function (k) { return k[2]; }));
      for (var m of also.entries) if (!hadEntry.has(m)) found.entries.push(m);
      for (var k of also.keywords) if (!hadKeyword.has(k[2])) found.keywords.push(k);
    }
    if (mine !== serial) return;
    var label = text === null ? typed : shown(text);
    var panel = el("section", "panel");
    panel.setAttribute("aria-label", "What the find found");
    panel.dataset.find = typed;
    panel.dataset.entries = String(found.entries.length);
    panel.dataset.keywords = String(found.keywords.length);
    if (found.entries.length === 0 && found.keywords.length === 0) {
      panel.appendChild(el("p", "none", "Nothing matches " + label));
      var near = text === null && ascii === null ? [] : await nearest(text === null ? ascii : text);
      if (mine !== serial) return;
      if (near.length) {
        panel.appendChild(el("p", "suggest", "The nearest names, none of them a match:"));
        var ul = el("ul", "suggestions");
        for (var s of near) {
          var li = await entryItem(s);
          li.dataset.suggestion = "1";
          delete li.dataset.entry;
          ul.appendChild(li);
        }
        panel.appendChild(ul);
      }
    }
    if (found.entries.length) {
      panel.appendChild(el("h2", "", plural(found.entries.length, F.noun[0], F.noun[1]) + " for " + label));
      var ol = el("ol", "found");
      panel.appendChild(ol);
      var shownCount = 0, more = el("button", "more");
      more.type = "button";
      var next = async function () {
        var until = Math.min(shownCount + (shownCount ? MORE : SCREENFUL), found.entries.length);
        for (; shownCount < until; shownCount++) ol.appendChild(await entryItem(found.entries[shownCount]));
        var left = found.entries.length - shownCount;
        more.textContent = left + " more";
        more.hidden = left === 0;
      };
      await next();
      more.addEventListener("click", function () {
        var first = ol.children.length;
        next().then(function () {
          var a = ol.children[first] && ol.children[first].querySelector("a");
          if (a) a.focus();
        });
      });
      panel.appendChild(more);
    }
    if (found.keywords.length) {
      panel.appendChild(el("h2", "", plural(found.keywords.length, "keyword", "keywords") + " for " + label));
      var kl = el("ul", "keywords");
      for (var k of found.keywords) {
        var kli = el("li");
        kli.dataset.keyword = shown(k[0]);
        var ka = el("a");
        ka.href = k[2];
        ka.appendChild(el("span", "who", shown(k[0])));
        ka.appendChild(el("span", "where", plural(k[1], F.noun[0], F.noun[1])));
        kli.appendChild(ka);
        kl.appendChild(kli);
      }
      panel.appendChild(kl);
    }
    if (mine !== serial) return;
    panel.dataset.done = "1";
    out.replaceChildren(panel);
  }
  function fail(e) {
    var p = el("section", "panel");
    p.appendChild(el("p", "none", "The find cannot run: " + e.message));
    out.replaceChildren(p);
  }

  var timer = 0;
  form.addEventListener("submit", function (ev) {
    ev.preventDefault();
    clearTimeout(timer);
    run(input.value).catch(fail);
  });
  input.addEventListener("input", function () {
    clearTimeout(timer);
    timer = setTimeout(function () { run(input.value).catch(fail); }, 250);
  });
  // The arrow keys go from the field through the results and back.
  function stops() { return [input].concat([...out.querySelectorAll("a, button.more:not([hidden])")]); }
  function step(from, by) {
    var s = stops(), i = s.indexOf(from);
    if (i < 0) return false;
    var to = s[Math.max(0, Math.min(s.length - 1, i + by))];
    if (to === from) return false;
    to.focus();
    return true;
  }
  document.addEventListener("keydown", function (ev) {
    var t = ev.target;
    if (t !== input && !out.contains(t)) return;
    if (ev.key === "ArrowDown" && step(t, 1)) ev.preventDefault();
    else if (ev.key === "ArrowUp" && step(t, -1)) ev.preventDefault();
    else if (ev.key === "Escape" && t !== input) { input.focus(); ev.preventDefault(); }
  });
})();
