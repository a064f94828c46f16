#pragma once
// The per-scene tables: the script rows of one movie and the talk or subtitle strings of one
// event or movie. The scenario event player makes and loads them itself, outside the data
// manager (table id 0), and destroys them when its event or movie ends.
//
//   CMovieScriptData* script = CreateMovieScriptData(12);     // null: movie 12 has no script
//   if (script != nullptr && script->Load()) ... script->GetRow(i).time ...
//   CEventStringData* talk = CreateEventStringData(EventStringEntryId(e, content));
//   const char* line = talk->GetLineText(3);                  // "" when absent
//
// The entry ids follow the archive's numbering: movie scripts at 1081 + movie, the language
// pair's talk and subtitle strings, and the downloadable packs' talk strings.

#include "game/data/table/excel_data.h"

#include <cstdint>

class CDownloadableContentManager;

/// One row of a movie's script (16 bytes).
struct SMovieScript {
    int32_t time;      ///< hundredths of a second of movie time; 0: a preload row
    int32_t id;        ///< by type: music, voice, subtitle row, caption layout, achievement
    int32_t value;     ///< by type: subtitle duration, caption placement, achievement scenario
    uint8_t type;      ///< 0 music, 1 voice, 2 subtitle, 3 caption placement, 4 achievement, 5 flag
    uint8_t padding[3];
};
static_assert(sizeof(SMovieScript) == 16);

/// Row types of a movie script.
enum EMovieScriptType : uint8_t {
    kMovieScriptMusic = 0,
    kMovieScriptVoice = 1,
    kMovieScriptSubtitle = 2,
    kMovieScriptCaption = 3,
    kMovieScriptAchievement = 4,
    kMovieScriptFlag = 5,
};

/// One talk or subtitle line (8 bytes): the distance from the row's start to its text, then the
/// line's voice (-1: none).
struct STalkEventString {
    uint32_t textDistance;
    int32_t voice;
};
static_assert(sizeof(STalkEventString) == 8);

/// Where a caption row puts its caption, and for how long.
struct SCaptionPlacement {
    int32_t x;
    int32_t y;
    float seconds;
};
/// Decodes a caption row's value: x = value / 100000 - 960, y = value / 100 - (value / 100000)
/// * 1000 - 540, and (value mod 100) tenths of a second.
SCaptionPlacement DecodeCaptionPlacement(int32_t value);

/// Archive entry of a movie's script: 1081 + movie for movies 3..79, -1 for the others.
int32_t MovieScriptEntryId(int32_t movie);
/// Archive entry of a movie's subtitle strings: 2010 + movie for movies 0..63, a fixed table for
/// 64..79, -1 for the others.
int32_t MovieSubtitleEntryId(int32_t movie);
/// Archive entry of event `event`'s talk strings; events 199..214 and 395..458 take their pack's
/// entry when `content` has that pack (null: no packs), else the shared entry 1607. -1 for a
/// negative event.
int32_t EventStringEntryId(int32_t event, const CDownloadableContentManager* content);

/// The script rows of one movie.
class CMovieScriptData : public CExcelDataTmpl<SMovieScript> {
public:
    explicit CMovieScriptData(int32_t archiveEntryId) : CExcelDataTmpl<SMovieScript>(0, archiveEntryId) {}
};

/// The talk strings of an event, or the subtitle strings of a movie.
class CEventStringData : public CExcelDataTmpl<STalkEventString> {
public:
    explicit CEventStringData(int32_t archiveEntryId) : CExcelDataTmpl<STalkEventString>(0, archiveEntryId) {}
    /// The text of line `row`: "" for a row out of range or a text outside the image.
    const char* GetLineText(uint32_t row) const { return GetText(GetRowBytes(row)); }
    /// The voice of line `row`; -1 for a row out of range.
    int32_t GetLineVoice(uint32_t row) const { return row < GetRowCount() ? GetRow(row).voice : -1; }
};

/// Makes the script table of `movie` (application heap 0), unloaded; null when the movie has
/// no script or memory runs out.
CMovieScriptData* CreateMovieScriptData(int32_t movie);
/// Makes a string table over archive entry `archiveEntryId`, unloaded; null for a negative
/// entry or when memory runs out.
CEventStringData* CreateEventStringData(int32_t archiveEntryId);
