#pragma once
// The save manager's storage backend over the save storage processes and the save image:
// saves serialise the save container (the caller has stamped the header and committed
// category 4) and write "SAVEDATA%02d.BIN", encrypted, with the battle snapshot object's two
// images behind the image; loads read a slot, or the carry-over save "SAVEDATATRIAL.BIN", back
// into the container and the snapshot images (a failed load changes neither) and makes the
// saved progress live (category 2 when the second snapshot holds a battle, else 4); a header read
// loads the file into scratch buffers and reports it present with its format version, its
// save time as its stamp and its saved option 10 as its load mode (capped at 2), or damaged
// when it does not decrypt or has the wrong size. Each request is done at once: the caller
// waits for the storage worker's job.
//
//   InstallStorageSaveBackend();   // after the save container and the game services exist

/// The carry-over save's file name (read with slot 0's keys, never written).
inline constexpr const char* kCarryOverSaveName = "SAVEDATATRIAL.BIN";

/// Puts the storage functions into FlowSaveManager().backend.
void InstallStorageSaveBackend();
