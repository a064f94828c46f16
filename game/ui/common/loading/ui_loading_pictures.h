#pragma once
// What the full loading screens show of an officer: the picture layouts of its still row
// (portrait, name plate, crest), its profile text row and its displayed-name row; for the
// event loading screen the officer named by the playable-officer table for the event. And
// the officer screen's texts: name, life years, profile and full name by language.
//
//   SLoadingOfficer officer = LoadingCharaOfficer(PickRandomLoadingOfficer());
//   SLoadingOfficer event = EventLoadingOfficer(230);
//   SLoadingCharaTexts texts;
//   FormatLoadingCharaTexts(officer, language, &texts);
//
// Every lookup range-checks its rows; a missing row reads as the table's default row.

#include <cstdint>

/// An officer of a loading screen and what is shown of it (-1: none).
struct SLoadingOfficer {
    int32_t officer = -1;      ///< 0..1699
    int32_t still = -1;        ///< row of the officer still table
    int32_t portrait = -1;     ///< picture layout ids 0..1077
    int32_t namePicture = -1;
    int32_t crest = -1;
    int32_t profileRow = -1;   ///< dictionary string row 0..100
    int32_t nameId = -1;       ///< displayed-name row 0..1100
};

/// A random officer of the dictionary among those whose scenario has been reached; 0 when none.
int32_t PickRandomLoadingOfficer();
/// The officer screen's officer: its current costume's still, the still row's first layout
/// as portrait and second as name plate.
SLoadingOfficer LoadingCharaOfficer(int32_t officer);
/// The event screen's officer for event `event`: for events 215..324 the partner whose event
/// slot of the playable-officer table holds the event (the seventh slot dresses it in its
/// alternative costume: still rows 0 and 1 become 27 and 28), else a random officer; the
/// still row's sixth layout as portrait, second as name plate and fifth as crest.
SLoadingOfficer EventLoadingOfficer(int32_t event);

/// The officer screen's texts.
struct SLoadingCharaTexts {
    char name[256] = {};
    char years[128] = {};
    const char* profile = "";
    char fullName[256] = {};
    bool showFullName = false;   ///< every language but Japanese
    bool fullNameWide = false;   ///< the full name with the full-width conversion (not in language 6)
};
void FormatLoadingCharaTexts(const SLoadingOfficer& officer, int32_t language, SLoadingCharaTexts* out);
