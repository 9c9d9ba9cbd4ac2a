// The reference for start-up and memory: the least a full-screen ncursesw
// program does. It takes the terminal as the browser does (newterm, cbreak,
// no echo, colours, hidden cursor), draws one full 80x25 screen of "X" in
// green on black with wide-character calls, waits for one key and exits.
//
// The screen in the expected-screen format is 25 rows of 80 "X", the line
// "~~ colours" and 25 rows of 80 ".".
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include <curses.h>

#include <clocale>
#include <cstdio>
#include <cstdlib>

int main() {
  std::setlocale(LC_ALL, "");
  const char* term = std::getenv("TERM");
  SCREEN* scr = newterm(term, stdout, stdin);
  if (!scr) {
    std::fprintf(stderr, "minimal_ncurses: cannot start the terminal\n");
    return 2;
  }
  set_term(scr);
  cbreak();
  noecho();
  curs_set(0);
  start_color();
  init_pair(1, COLOR_GREEN, COLOR_BLACK);
  wchar_t x[2] = {L'X', 0};
  cchar_t cc;
  setcchar(&cc, x, A_NORMAL, 1, nullptr);
  for (int r = 0; r < 25; ++r)
    for (int c = 0; c < 80; ++c) mvadd_wch(r, c, &cc);
  refresh();
  wint_t key;
  get_wch(&key);
  endwin();
  delscreen(scr);
  return 0;
}
