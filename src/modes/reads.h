// The browser's reads: the edition's readers (db/, tables/) applied to the
// state's own edition and positions, leaving what they read in the state.
#pragma once
#include <optional>

#include "base/state.h"

namespace vol {

// Opens s.db (base name and tables set) and gives every program-wide
// position its start value; fills the function-key codes.
void OpenDatabase(State& s);
// Closes the four files (F10 in the main menu).
void CloseDatabase(State& s);

// The item at the current item number (1 when out of range) into s.fetched.
void ReadItem(State& s);
// The name at the current name number (1 when out of range): its text in
// s.current_name_text, its item in s.fetched. The current item number is
// not changed.
void ReadName(State& s);
// ReadName with the item text expanded only as far as the end of the name.
void ReadNameToCompare(State& s);
// The list of the current keyword number (1 when out of range), position 1.
void LoadKeywordItems(State& s);
// Forces the current geo row into 1..geo row count (else 1) and takes its
// code and first item number.
void SelectGeoRow(State& s);
// The location count of the current geo row as the GEO box shows it.
std::optional<int> CurrentLocationCount(const State& s);

}  // namespace vol
