/*
 * Draws the help menu and its pages and runs the menu's key loop. HelpMenu reads a key, looks it
 * up in kPages and calls the page found there; the page stays up until a key closes it and leaves
 * s.key empty, so the loop draws the menu again. Pages of fixed text go through ShowPage, the
 * publisher pages through ShowPublisherPage, which builds its lines from the words in s.db. The
 * menu's text, kHelpMenuLines and kPages describe the same keys and must change together.
 */
#include "help/help.h"

#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

#include "base/key_read.h"
#include "screen/menus.h"
#include "screen/page.h"
#include "tables/words.h"

namespace vol {
namespace {

// The span points at the list's own array, which lives only until the end of the full expression
// that made it. Pass it straight on to a call; kept for a later statement, it would dangle.
std::span<const PageLine> Lines(std::initializer_list<PageLine> lines) {
  return {lines.begin(), lines.size()};
}

// Waits for the key that closes a page, which it consumes.
void WaitToClose(State& s) {
  WaitAnyKey(s.con);
  // HelpMenu goes on testing s.key after a page returns. Emptied here, it matches neither a page
  // nor the return key, so an F10 that closes a page does not close the menu as well.
  s.key.clear();
}

// Clears the screen, writes the page and waits for the key that closes it.
void ShowPage(State& s, std::initializer_list<PageLine> lines) {
  ShowPageLines(s.con, Lines(lines));
  WaitToClose(s);
}

}  // namespace

// Draws without waiting; HelpMenu reads the key. F2 stands on row 4 and each next key two rows
// lower, down to F10 on row 20, and the row sum in HelpMenu rests on that spacing.
void ShowHelpMenu(State& s) {
  ShowPageLines(s.con,
                Lines({
                    {1, 1, "Press the Function Key corresponding to the subject about which"},
                    {2, 1, "you would like information:"},
                    {4, 15, "F2   Item"},
                    {6, 15, "F3   Name"},
                    {8, 15, "F4   Keyword"},
                    {10, 15, "F5   Geo (State/SCF/Country)"},
                    {12, 15, "F6   Your database..."},
                    {14, 15, "F7   Ordering this database..."},
                    {16, 15, "F8   Other databases..."},
                    {18, 15, "F9   Author of this program"},
                    {20, 15, "F10  Return to the previous screen..."},
                }));
}

namespace {

// Where ShowHelpMenu writes the lines of F2 to F10: a click anywhere on
// one of those rows is its key.
constexpr KeyLines kHelpMenuLines{.first = kF2, .last = kF10, .row = 4, .left = 1, .right = kCols};
// The column those lines start in.
constexpr int kHelpMenuColumn = 15;

// The help menu's keys: F2 to F9 each open their page.
struct PageKey {
  FunctionKey key;
  // Must return with s.key empty, since the loop over the table goes on comparing it.
  void (*page)(State&);
};
// The keys differ, so one key press opens at most one page. F10 has no entry because it leaves the
// menu.
constexpr PageKey kPages[] = {{kF2, ShowItemHelpPage},       {kF3, ShowNameHelpPage},
                              {kF4, ShowKeywordHelpPage},    {kF5, ShowGeoHelpPage},
                              {kF6, ShowYourDatabasePage},   {kF7, ShowOrderingPage},
                              {kF8, ShowOtherDatabasesPage}, {kF9, ShowAuthorPage}};

}  // namespace

void HelpMenu(State& s) {
  // Back from a page, the reader is on that page's line of the menu.
  int focus_row = 0;
  // Each round draws the menu anew, because a page has cleared it from the screen.
  for (;;) {
    ShowHelpMenu(s);
    // Zero means that no page key has been pressed yet; the focus then stays as drawing the menu
    // left it.
    if (focus_row > 0) s.con.SetFocus(focus_row, kHelpMenuColumn);
    s.con.SetStatus("Help: F2 to F9 show a page, F10 goes back");
    ReadKey(s, &kHelpMenuLines);
    UsualFunctionKeys(s);
    // The row is noted before a page runs, since the page empties s.key. F5 gives 4 + 2 * (5 - 2)
    // = 10, the row of the menu's Geo line.
    for (const auto& [key, page] : kPages)
      if (IsKey(s, key)) focus_row = kHelpMenuLines.row + 2 * (key - kHelpMenuLines.first);
    // Each comparison on its own: a page leaves the key variable empty.
    for (const auto& [key, page] : kPages) {
      if (IsKey(s, key)) page(s);
    }
    if (IsKey(s, kReturn)) {
      // Left in place, the F10 could be taken by the caller as a key of its own.
      s.key.clear();
      return;
    }
  }
}

// kPages has no entry for this page, so the menu's table does not lead here. The key names are
// plain text and do not follow a change of the key constants.
void ShowItemKeysPage(State& s) {
  ShowPage(s, {
                  {1, 15, "Help for Item Keys..."},
                  {3, 1, "F2  Displays the first item in the database"},
                  {5, 1, "F3  Displays the next item in the database"},
                  {7, 1, "F4  Displays the previous item in the database"},
                  {9, 1, "F5  Displays the last item in the database"},
                  {11, 1, "F6  "},
                  {13, 1, "F7  Skip the next 10 items in the database"},
                  {15, 1, "F8  Skip the next 100 items in the database"},
              });
}

// Each line carries its own row, counted from 1. Rows 9, 14 and 17 have no entry and stay blank on
// the cleared screen, so a line added to a paragraph means renumbering those below it.
void ShowItemHelpPage(State& s) {
  ShowPage(s,
           {
               {1, 1, "A database is made up of ITEMs.  Each item is, in most cases, a name,"},
               {2, 1, "address, telephone number(s), and several descriptive keywords.  Items"},
               {3, 1, "are stored in the database in geographical order.  This means addresses"},
               {4, 1, "with ZIP Codes are first, from lowest (Puerto Rico) to highest (Alaska),"},
               {5, 1, "followed by foreign countries, and finally by items with no address"},
               {6, 1, "(such as a book title with the author and publisher as part of the"},
               {7, 1, "item--note: you can find the publishers address by using the NAME search"},
               {8, 1, "capability!)."},
               {10, 1, "The ITEM box is located in the upper right-hand corner of the screen."},
               {11, 1, "The rather flat box just below the item box is the NAME box.  And just"},
               {12, 1, "below the name box is the KEYWORD box.  The GEO box is on the bottom,"},
               {13, 1, "right."},
               {15, 1, "You can use any of these methods (ITEM, NAME, KEYWORD, GEO) for loca-"},
               {16, 1, "ting things in this database."},
               {18, 1, "A telephone number followed by (CS) is a Customer Service number, (TS)"},
               {19, 1, "means Technical Support, and (BBS) indicates a Bulletin Board System."},
           });
}

// The sample names are indented by blanks inside their text, with the column left at 1;
// ShowPublisherPage instead turns leading blanks into the column.
void ShowNameHelpPage(State& s) {
  ShowPage(s, {
                  {1, 1, "The NAME of an item is the first line of that item/name & address."},
                  {2, 1, "You can move around the database on the basis of the names of items,"},
                  {3, 1, "which are stored in alphabetical order.  Names can be individual"},
                  {4, 1, "names or organization names.  For example, John Smith, would be in"},
                  {5, 1, "the database as:"},
                  {6, 1, "                    SMITH/JOHN"},
                  {8, 1, "The Smith Company would be found like this:"},
                  {10, 1, "                    SMITH CO/THE"},
                  {11, 1, "       or"},
                  {12, 1, "                    THE SMITH CO"},
                  {14, 1, "A, An, or The may be at the beginning or end of an organization"},
                  {15, 1, "name, depending on the typist's state of mind (or the organizations"},
                  {16, 1, "persistence about how their name is spelled)!  In most cases A, AN,"},
                  {17, 1, "and THE will not be at the beginning of a name."},
              });
}

// F3, F6 and F9 are named in fixed text, which has to be edited by hand if the keyword keys
// change.
void ShowKeywordHelpPage(State& s) {
  ShowPage(s,
           {
               {1, 1, "By KEYWORD I mean subject, or descriptor.  When you don't know where"},
               {2, 1, "you are, and can't remember names, then this is the method to use to"},
               {3, 1, "find something.  Think of any subject of interest, and use the KEYWORD"},
               {4, 1, "method by pressing the appropriate functions keys.  Use the F6 key to"},
               {5, 1, "enter a KEYWORD of your choice.  Use the F3 key to scroll through the"},
               {6, 1, "list of keywords.  Note that there are several hundred keywords for"},
               {7, 1, "this database!"},
               {9, 1, "I should say a few words about my choice of words.  The few words are"},
               {10, 1, "that the words are my choice.  Besides, there aren't that many of them."},
               {11, 1, "You can look through the whole list of keywords.  There's bound to be"},
               {12, 1, "something in this list of interest to you.  Go ahead.  Try it."},
               {14, 1, "Another possibility for keyword searches is to look for your subject"},
               {15, 1, "using the NAME method.  Often an organization name begins with a word"},
               {16, 1, "that describes what they do."},
               {18, 1, "The right hand side of the KEYWORD box tells you how many items there"},
               {19, 1, "are with that keyword.  Use the F9 key to scroll through the sublist of"},
               {20, 1, "items with that keyword."},
           });
}

// kGeoKeys in modes/geo_mode.cpp takes this function as well as kPages, so its signature has to
// suit both. The words on F6 describe FindGeoByEntry there and need to stay in step with it.
void ShowGeoHelpPage(State& s) {
  ShowPage(
      s,
      {
          {1, 1, "Items are stored in this database in geographical order.  That means"},
          {2, 1, "Zip code order for addresses in the United States, and by country for"},
          {3, 1, "addresses outside the US.  So after US addresses you would find Austria,"},
          {4, 1, "Canada, France, Norway, Paraguay, USSR/CIS/whatever, Zimbabwe, etc."},
          {5, 1, "Items with no address are located after these items.  The GEO (GEOgra-"},
          {6, 1, "phical) function allows you to move around in the database on the basis"},
          {7, 1, "of where in the country, or rest of the world, something, some place, is"},
          {8, 1, "located.  Using the F6 key you can enter a specific state (two character"},
          {9, 1, "abbreviation) code, three digit SCF (first three digits of a Zip code),"},
          {10, 1, "or the first several characters of a country name.  The program will attempt"},
          {11, 1, "to find the first item at that location (state, Zip code, country)."},
          {13, 1, "The GEO box is located in the lower, right corner of the screen.  The"},
          {14, 1, "left side of the box contains the state, SCF, or country, of the cur-"},
          {15, 1, "rent item.  The right hand side of the GEO box tells you the number of"},
          {16, 1, "items at that location (in that state, SCF, etc)."},
      });
}

namespace {

// A publisher page: the edition's own or the stock one, each line's text
// from its first character that is not a blank.
void ShowPublisherPage(State& s, PublisherPage page) {
  // The lines built below hold views of these rows and not copies, so rows has to live until
  // ShowPageLines has drawn them.
  const auto rows = PageOf(WordsOf(s.db.tables.words), page, s.db.base_name, s.db.creation_date);
  std::vector<PageLine> lines;
  for (size_t r = 0; r < rows.size(); ++r) {
    const size_t at = rows[r].find_first_not_of(' ');
    // A row that is empty or all blanks has no text to place. Skipping it moves nothing, as the
    // rows below take their number from r and not from the count of lines.
    if (at == std::string::npos) continue;
    // Three blanks and then a word at index 4 become row 5, column 4 and the word alone.
    lines.push_back(
        {static_cast<int>(r) + 1, static_cast<int>(at) + 1, std::string_view(rows[r]).substr(at)});
  }
  ShowPageLines(s.con, lines);
  WaitToClose(s);
}

}  // namespace

// The three publisher pages differ only in the page they ask for. Each needs a function of its own
// because kPages holds plain pointers to functions that take just the State.
void ShowYourDatabasePage(State& s) { ShowPublisherPage(s, kYourDatabasePage); }

void ShowOrderingPage(State& s) { ShowPublisherPage(s, kOrderingPage); }

void ShowOtherDatabasesPage(State& s) { ShowPublisherPage(s, kOtherDatabasesPage); }

// Nothing here is read from s.db, so the page is the same for each database, unlike the publisher
// pages. Two of the address lines are shared constants, and a change to them shows here too.
void ShowAuthorPage(State& s) {
  ShowPage(s,
           {
               {1, 1, "This program was written by Ada Quillfeather, who has spent more years"},
               {2, 1, "than she cares to count collecting the kind of addresses that are hard"},
               {3, 1, "to find: help lines, free booklets, odd clubs and the people who know"},
               {4, 1, "one small subject very well."},
               {6, 1, "She started the collection on index cards, moved it to a shoebox, and"},
               {7, 1, "finally to a computer when the shoebox would no longer close.  The"},
               {8, 1, "program grew out of the wish to find any card again in a few keystrokes:"},
               {9, 1, "by name, by subject, or by where in the world it comes from."},
               {11, 1, "When she is not at the keyboard she keeps bees, repairs old radios and"},
               {12, 1, "answers letters from readers, who send in most of the new entries."},
               {14, 1, "Corrections and suggestions for new items are always welcome.  Please"},
               {15, 1, "write to:"},
               {17, 1, "Ada Quillfeather, Lantern Hill Data Press"},
               {18, 1, kStockBox},
               {19, 1, kStockTown},
               {21, 1, "E-mail: ada.quillfeather@lantern-hill.example"},
           });
}

}  // namespace vol
