#pragma once
// The save manager's storage backend over the save storage processes and the save image:
// saves stamp and serialise the save container and write "SAVEDATA%02d.BIN" (encrypted, two
// battle snapshots beside the image); loads read it back into the container; a header read
// loads the file into scratch buffers and reports it present with its format version and its
// write time as its stamp, or damaged when it does not decrypt or has the wrong size. Each
// request is done at once: the caller waits for the storage worker's job.
//
//   InstallStorageSaveBackend();   // after the save container and the game services exist
//
// The carry-over save is not read here (no such file is known to this program).

/// Puts the storage functions into FlowSaveManager().backend.
void InstallStorageSaveBackend();
