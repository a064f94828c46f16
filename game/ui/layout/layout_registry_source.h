#pragma once
// The layout registry source: for every registered layout id its instance limit, whether it
// is registered only for the alternate-text languages, its four name lists (panes,
// animations, layout textures, package textures) and its default opening, looping and
// closing animations. BuildLayoutRegistry registers the game from it and the data builder
// writes the layout files from it, so the names game code addresses by index and the names
// the files carry never drift apart.
//
//   for (const SLayoutRegistrySource& s : kLayoutRegistrySource) ...
//
// Header only (the data builder reads it without linking the UI). Name lists not given
// here are empty until the screens that address those layouts are built.

#include <cstdint>
#include <span>

/// One registered layout.
struct SLayoutRegistrySource {
    uint16_t id = 0;
    uint16_t instanceLimit = 1;
    bool altTextOnly = false;  ///< registered only for the alternate-text languages
    std::span<const char* const> panes = {};
    std::span<const char* const> animations = {};
    std::span<const char* const> layoutTextures = {};
    std::span<const char* const> packageTextures = {};
    int32_t defaultAnimations[3] = {-1, -1, -1};  ///< opening, looping, closing; -1 none
};

namespace layout_registry_names {
inline constexpr const char* kPanes0[] = {
    "Null_top", "Null_screen", "cmn_white", "TextBox",
};
inline constexpr const char* kAnimations0[] = {
    "IN", "STOP", "OUT",
};
inline constexpr const char* kLayoutTextures0[] = {
    "cmn_white",
};
inline constexpr const char* kPanes28[] = {
    "Null_top", "Null_gauge_morale", "Window_bg", "icon_gauge_morale_castle", "gauge_bar_enemy",
    "gauge_bar_ally",
};
inline constexpr const char* kAnimations28[] = {
    "IN_gauge", "STOP_gauge", "OUT_gauge", "DOWN_gauge_ally", "UP_gauge_ally",
};
inline constexpr const char* kLayoutTextures28[] = {
    "blank", "gauge_morale", "icon_gauge_morale_castle", "prt_morale_gauge_bg_c", "prt_morale_gauge_bg_l",
    "prt_morale_gauge_bg_r",
};
// Button icons 0..20, skill icons 21..23, keyboard key icons 24..124.
inline constexpr const char* kPackageTextures251[] = {
    "cmn_icon_button_00", "cmn_icon_button_01", "cmn_icon_button_02", "cmn_icon_button_03",
    "cmn_icon_button_04", "cmn_icon_button_05", "cmn_icon_button_06", "cmn_icon_button_07",
    "cmn_icon_button_08", "cmn_icon_button_09", "cmn_icon_button_10", "cmn_icon_button_11",
    "cmn_icon_button_12", "cmn_icon_button_13", "cmn_icon_button_14", "cmn_icon_button_15",
    "cmn_icon_button_16", "cmn_icon_button_17", "cmn_icon_button_18", "cmn_icon_button_19",
    "cmn_icon_button_20", "cmn_icon_skill_dbup_main", "cmn_icon_skill_dbup_sub", "cmn_icon_skill_secret",
    "cmn_iconDX_key_0", "cmn_iconDX_key_1", "cmn_iconDX_key_2", "cmn_iconDX_key_3", "cmn_iconDX_key_4",
    "cmn_iconDX_key_5", "cmn_iconDX_key_6", "cmn_iconDX_key_7", "cmn_iconDX_key_8", "cmn_iconDX_key_9",
    "cmn_iconDX_key_10", "cmn_iconDX_key_11", "cmn_iconDX_key_12", "cmn_iconDX_key_13", "cmn_iconDX_key_14",
    "cmn_iconDX_key_15", "cmn_iconDX_key_16", "cmn_iconDX_key_17", "cmn_iconDX_key_18", "cmn_iconDX_key_19",
    "cmn_iconDX_key_20", "cmn_iconDX_key_21", "cmn_iconDX_key_22", "cmn_iconDX_key_23", "cmn_iconDX_key_24",
    "cmn_iconDX_key_25", "cmn_iconDX_key_26", "cmn_iconDX_key_27", "cmn_iconDX_key_28", "cmn_iconDX_key_29",
    "cmn_iconDX_key_30", "cmn_iconDX_key_31", "cmn_iconDX_key_32", "cmn_iconDX_key_33", "cmn_iconDX_key_34",
    "cmn_iconDX_key_35", "cmn_iconDX_key_36", "cmn_iconDX_key_37", "cmn_iconDX_key_38", "cmn_iconDX_key_39",
    "cmn_iconDX_key_40", "cmn_iconDX_key_41", "cmn_iconDX_key_42", "cmn_iconDX_key_43", "cmn_iconDX_key_44",
    "cmn_iconDX_key_45", "cmn_iconDX_key_46", "cmn_iconDX_key_47", "cmn_iconDX_key_48", "cmn_iconDX_key_49",
    "cmn_iconDX_key_50", "cmn_iconDX_key_51", "cmn_iconDX_key_52", "cmn_iconDX_key_53", "cmn_iconDX_key_54",
    "cmn_iconDX_key_55", "cmn_iconDX_key_56", "cmn_iconDX_key_57", "cmn_iconDX_key_58", "cmn_iconDX_key_59",
    "cmn_iconDX_key_60", "cmn_iconDX_key_61", "cmn_iconDX_key_62", "cmn_iconDX_key_63", "cmn_iconDX_key_64",
    "cmn_iconDX_key_65", "cmn_iconDX_key_66", "cmn_iconDX_key_67", "cmn_iconDX_key_68", "cmn_iconDX_key_69",
    "cmn_iconDX_key_70", "cmn_iconDX_key_71", "cmn_iconDX_key_72", "cmn_iconDX_key_73", "cmn_iconDX_key_74",
    "cmn_iconDX_key_75", "cmn_iconDX_key_76", "cmn_iconDX_key_77", "cmn_iconDX_key_78", "cmn_iconDX_key_79",
    "cmn_iconDX_key_80", "cmn_iconDX_key_81", "cmn_iconDX_key_82", "cmn_iconDX_key_83", "cmn_iconDX_key_84",
    "cmn_iconDX_key_85", "cmn_iconDX_key_86", "cmn_iconDX_key_87", "cmn_iconDX_key_88", "cmn_iconDX_key_89",
    "cmn_iconDX_key_90", "cmn_iconDX_key_91", "cmn_iconDX_key_92", "cmn_iconDX_key_93", "cmn_iconDX_key_94",
    "cmn_iconDX_key_95", "cmn_iconDX_key_96", "cmn_iconDX_key_97", "cmn_iconDX_key_98", "cmn_iconDX_key_99",
    "cmn_iconDX_keyother_up",
};
inline constexpr const char* kPackageTextures255[] = {
    "stl_kamon_s_000", "stl_kamon_s_001", "stl_kamon_s_002", "stl_kamon_s_003", "stl_kamon_s_004",
    "stl_kamon_s_005", "stl_kamon_s_006", "stl_kamon_s_007", "stl_kamon_s_008", "stl_kamon_s_009",
    "stl_kamon_s_010", "stl_kamon_s_011", "stl_kamon_s_012", "stl_kamon_s_013", "stl_kamon_s_014",
    "stl_kamon_s_015", "stl_kamon_s_016", "stl_kamon_s_017", "stl_kamon_s_018", "stl_kamon_s_019",
    "stl_kamon_s_020", "stl_kamon_s_021", "stl_kamon_s_022", "stl_kamon_s_023", "stl_kamon_s_024",
    "stl_kamon_s_025", "stl_kamon_s_026", "stl_kamon_s_027", "stl_kamon_s_028", "stl_kamon_s_029",
    "stl_kamon_s_030", "stl_kamon_s_031", "stl_kamon_s_032",
};
inline constexpr const char* kPackageTextures256[] = {
    "stl_face_hp_0000", "stl_face_hp_0001", "stl_face_hp_0002", "stl_face_hp_0003", "stl_face_hp_0004",
    "stl_face_hp_0005", "stl_face_hp_0006", "stl_face_hp_0007", "stl_face_hp_0008", "stl_face_hp_0009",
    "stl_face_hp_0010", "stl_face_hp_0011", "stl_face_hp_0012", "stl_face_hp_0013", "stl_face_hp_0014",
    "stl_face_hp_0015", "stl_face_hp_0016", "stl_face_hp_0017", "stl_face_hp_0018", "stl_face_hp_0019",
    "stl_face_hp_0020", "stl_face_hp_0021", "stl_face_hp_0022", "stl_face_hp_0023", "stl_face_hp_0024",
    "stl_face_hp_0025", "stl_face_hp_0026", "stl_face_hp_0999",
};
// The fade, frame capture, off-screen, list scroll bar and movie layers, the title and main
// menu, the common message window, the loading indicator and the loading screens. Names
// "unused_NN" hold positions whose panes or animations no code addresses.
inline constexpr const char* kPanes15[] = {
    "Null_top", "blank",
};
inline constexpr const char* kAnimations15[] = {
    "IN", "STOP", "OUT",
};
inline constexpr const char* kPanes16[] = {
    "Null_top", "jxglquon_scl_capture_plane_full_rgba8",
};
inline constexpr const char* kAnimations16[] = {
    "IN", "STOP", "OUT",
};
inline constexpr const char* kPanes17[] = {
    "Null_top", "PS4_tolvan",
};
inline constexpr const char* kAnimations17[] = {
    "IN", "LOOP", "OUT",
};
inline constexpr const char* kPanes31[] = {
    "Null_top", "Win_rail", "Win_cursor",
};
inline constexpr const char* kAnimations31[] = {
    "cursor_up", "rail_up", "cursor_down", "rail_down", "all_IN", "all_OUT",
};
inline constexpr const char* kPanes32[] = {
    "Null_top", "Null_bg", "jxglquon_scl_capture_plane_full_rgba8", "Null_text", "TextBox",
};
inline constexpr const char* kAnimations32[] = {
    "IN_bg", "STOP_bg", "OUT_bg", "IN_text", "STOP_text", "OUT_text",
};
inline constexpr const char* kAnimations41[] = {
    "all_IN", "unused_01", "all_OUT", "unused_03", "cloud_LOOP", "cloud_OUT", "cloud_all_OUT",
};
inline constexpr const char* kPanes42[] = {
    "Null_top", "unused_01", "unused_02", "unused_03", "unused_04", "unused_05", "text_version_tr",
};
inline constexpr const char* kAnimations42[] = {
    "all_IN", "unused_01", "all_OUT", "press_LOOP", "press_DECIDE",
};
inline constexpr const char* kPanes43[] = {
    "Null_top", "unused_01", "unused_02", "unused_03", "vudiz", "unused_05", "bg_menu_prt_circle_vudiz",
    "unused_07", "hazan", "unused_09", "bg_menu_prt_circle_hazan", "unused_11", "unused_12", "setting", "unused_14",
    "unused_15", "bg_menu_prt_circle_setting", "unused_17", "treasure", "unused_19", "unused_20", "unused_21",
    "unused_22", "unused_23", "unused_24", "unused_25", "unused_26", "bg_menu_prt_circle_treasure",
};
inline constexpr const char* kAnimations43[] = {
    "all_IN", "unused_01", "all_OUT", "vudiz_LOOP", "hazan_LOOP", "setting_LOOP", "treasure_LOOP",
};
inline constexpr const char* kPanes44[] = {
    "Null_top", "05_menu_main_00_list_00", "05_menu_main_00_list_01", "05_menu_main_00_list_02",
    "05_menu_main_00_list_03", "unused_05", "unused_06", "text_mode", "unused_08", "unused_09", "unused_10",
    "text_chapter", "text_chapter_num", "unused_13", "unused_14", "text_scenario", "unused_16", "unused_17",
    "men_stl_charasel_sel_0000", "unused_19", "unused_20", "Null_partner", "unused_22", "men_stl_charasel_sel_0001",
    "unused_24", "unused_25", "unused_26", "unused_27", "unused_28", "unused_29", "unused_30", "unused_31",
    "text_head_diff", "text_diff", "unused_34", "unused_35", "unused_36", "unused_37", "unused_38", "unused_39",
    "text_head_time", "text_time",
};
inline constexpr const char* kAnimations44[] = {
    "resume_IN", "unused_01", "resume_OUT", "all_IN", "unused_04", "all_OUT",
};
inline constexpr const char* kPanes45[] = {
    "Null_top", "unused_01", "unused_02", "unused_03", "text_menu_hazan_off", "icon_menu_hazan_off",
    "icon_menu_lock_off", "unused_07", "unused_08", "unused_09", "text_menu_hazan_on", "icon_menu_hazan_on",
    "icon_menu_hazan_off_disable", "text_menu_hazan_off_disable", "text_00", "icon_menu_lock_on",
};
inline constexpr const char* kAnimations45[] = {
    "all_IN", "all_STOP", "all_OUT", "off_on", "on_off", "off_disable", "on_disable", "cursor_LOOP",
    "cursor_DECIDE",
};
inline constexpr const char* kPackageTextures45[] = {
    "icon_menu_houmotsu_off", "icon_menu_houmotsu_on", "icon_menu_kenjyou_off", "icon_menu_kenjyou_on",
    "icon_menu_hazan_off", "icon_menu_hazan_on", "icon_menu_setting_off", "icon_menu_setting_on",
    "text_menu_houmotsu_off", "text_menu_houmotsu_on", "text_menu_kenjyou_off", "text_menu_kenjyou_on",
    "text_menu_hazan_off", "text_menu_hazan_on", "text_menu_setting_off", "text_menu_setting_on",
};
inline constexpr const char* kPanes27[] = {
    "Null_top", "unused_01", "unused_02", "unused_03", "unused_04", "unused_05", "unused_06", "unused_07",
    "unused_08", "Null_still", "unused_10", "unused_11", "still_00", "unused_13", "unused_14", "unused_15",
    "Text_title", "Text_pages", "unused_18", "Text_body", "unused_20", "btn_cursor_r", "btn_cursor_l",
};
inline constexpr const char* kAnimations27[] = {
    "IN_all", "STOP_window", "OUT_all", "LOOP_cursor_L", "LOOP_cursor_R", "PRESSED_cursor_L", "PRESSED_cursor_R",
};
inline constexpr const char* kPanes152[] = {
    "Null_top", "Window", "TextID",
};
inline constexpr const char* kAnimations152[] = {
    "IN_bottom", "STOP_bottom", "OUT_bottom", "IN_top", "STOP_top", "OUT_top",
};
inline constexpr const char* kPanes46[] = {
    "Null_top", "Null_window_r", "Window_r", "button_keyguide_r", "Text_keyguide_r", "Null_window_l", "Window_l",
    "Text_help_l",
};
inline constexpr const char* kAnimations46[] = {
    "in", "loop", "out", "window_width", "in_l", "loop_l", "out_l", "window_width_l",
};
inline constexpr const char* kPanes54[] = {
    "Null_top", "inout", "icon_common_connecting_root", "icon_common_connecting",
};
inline constexpr const char* kAnimations54[] = {
    "all_IN", "icon_LOOP", "all_OUT",
};
inline constexpr const char* kPanes193[] = {
    "Null_top", "inout", "icon_common_connecting_root", "icon_common_auto_saving", "text_saving",
};
inline constexpr const char* kAnimations193[] = {
    "all_IN", "icon_text_LOOP", "all_OUT",
};
inline constexpr const char* kPanes50[] = {
    "Null_top", "unused_01", "screen",
};
inline constexpr const char* kAnimations50[] = {
    "all_IN", "unused_01", "all_OUT", "bg_IN", "bg_LOOP", "bg_OUT",
};
inline constexpr const char* kPanes52[] = {
    "unused_00", "unused_01", "unused_02", "unused_03", "unused_04", "unused_05", "unused_06", "text_00",
    "head", "unused_09", "text_head", "unused_11", "yes", "unused_13", "unused_14", "unused_15", "unused_16",
    "unused_17", "unused_18", "no", "unused_20", "unused_21", "unused_22", "unused_23", "unused_24",
    "unused_25", "ok", "unused_27", "unused_28", "unused_29", "unused_30", "text_get_money_skill",
    "text_get_money",
};
inline constexpr const char* kAnimations52[] = {
    "all_IN", "all_STOP", "all_OUT", "yes_ON", "no_ON", "yes_cursor_LOOP", "yes_cursor_DECIDE",
    "no_cursor_LOOP", "no_cursor_DECIDE", "ok_LOOP", "ok_DECIDE", "win_SIZE_line_3", "win_SIZE_line_6",
    "win_SIZE_line_15",
};
inline constexpr const char* kPanes59[] = {
    "00",
};
inline constexpr const char* kAnimations59[] = {
    "IN_wipe_talkev_in",
};
inline constexpr const char* kLayoutTextures82[] = {
    "blank",
};
inline constexpr const char* kPanes82[] = {
    "unused_00", "unused_01", "screen", "unused_03", "Null_chara_still_switching", "00_common_stl_kamon_l",
    "00_common_stl_chara_0001", "stl_charaname_charasel_0000", "Text_name", "unused_09", "Null_gauge",
};
inline constexpr const char* kAnimations82[] = {
    "all_IN", "all_OUT", "chara_still_switching_IN", "chara_still_switching_OUT", "gauge_0_100",
    "gauge_light",
};
inline constexpr const char* kPanes130[] = {
    "Null_top", "Null_loading_s",
};
inline constexpr const char* kAnimations130[] = {
    "IN", "IN_s", "OUT", "OUT_s", "LOOP_circle_inout", "LOOP_circle_rotation", "LOOP_circle_inout_s",
    "LOOP_circle_rotation_s",
};
inline constexpr const char* kLayoutTextures190[] = {
    "blank",
};
inline constexpr const char* kPanes190[] = {
    "unused_00", "unused_01", "screen", "unused_03", "unused_04", "stl_chara_charasel_0000",
    "stl_charaname_charasel_0000", "Text_name", "unused_08", "unused_09", "unused_10", "unused_11",
    "unused_12", "text_chara_name", "text_year_num", "text_chara_detail", "Null_gauge",
};
inline constexpr const char* kAnimations190[] = {
    "all_IN", "all_OUT", "chara_still_switching_IN", "chara_still_switching_OUT", "gauge_0_100",
    "gauge_light",
};
} // namespace layout_registry_names

/// Every registered layout in registration order (by id).
inline constexpr SLayoutRegistrySource kLayoutRegistrySource[] = {
    {0, 20, false, layout_registry_names::kPanes0, layout_registry_names::kAnimations0,
     layout_registry_names::kLayoutTextures0},
    {1, 99, false},
    {2, 3, false},
    {3, 2, false},
    {4, 50, false},
    {5, 2, false},
    {6, 10, false},
    {7, 3, false},
    {8, 2, false},
    {9, 1, false},
    {10, 1, false},
    {11, 1, false},
    {12, 1, false},
    {13, 2, false},
    {14, 46, false},
    {15, 4, false, layout_registry_names::kPanes15, layout_registry_names::kAnimations15},
    {16, 2, false, layout_registry_names::kPanes16, layout_registry_names::kAnimations16},
    {17, 4, false, layout_registry_names::kPanes17, layout_registry_names::kAnimations17},
    {18, 1, false},
    {19, 1, false},
    {20, 1, false},
    {21, 8, false},
    {22, 5, false},
    {23, 2, false},
    {25, 2, false},
    {26, 3, false},
    {27, 6, false, layout_registry_names::kPanes27, layout_registry_names::kAnimations27},
    {28, 3, false, layout_registry_names::kPanes28, layout_registry_names::kAnimations28,
     layout_registry_names::kLayoutTextures28},
    {29, 2, false},
    {30, 4, false},
    {31, 13, false, layout_registry_names::kPanes31, layout_registry_names::kAnimations31},
    {32, 2, false, layout_registry_names::kPanes32, layout_registry_names::kAnimations32},
    {33, 2, false},
    {34, 2, false},
    {35, 2, false},
    {36, 8, false},
    {37, 2, false},
    {38, 1, false},
    {39, 8, false},
    {40, 7, false},
    {41, 1, false, {}, layout_registry_names::kAnimations41},
    {42, 1, false, layout_registry_names::kPanes42, layout_registry_names::kAnimations42},
    {43, 1, false, layout_registry_names::kPanes43, layout_registry_names::kAnimations43},
    {44, 1, false, layout_registry_names::kPanes44, layout_registry_names::kAnimations44},
    {45, 6, false, layout_registry_names::kPanes45, layout_registry_names::kAnimations45, {},
     layout_registry_names::kPackageTextures45},
    {46, 1, false, layout_registry_names::kPanes46, layout_registry_names::kAnimations46},
    {47, 1, false},
    {48, 2, false},
    {49, 1, false},
    {50, 3, false, layout_registry_names::kPanes50, layout_registry_names::kAnimations50},
    {52, 20, false, layout_registry_names::kPanes52, layout_registry_names::kAnimations52},
    {53, 16, false},
    {54, 3, false, layout_registry_names::kPanes54, layout_registry_names::kAnimations54},
    {55, 4, false},
    {58, 2, false},
    {59, 2, false, layout_registry_names::kPanes59, layout_registry_names::kAnimations59},
    {60, 4, false},
    {61, 4, false},
    {62, 4, false},
    {63, 144, false},
    {64, 5, false},
    {65, 2, false},
    {66, 1, false},
    {67, 1, false},
    {68, 1, false},
    {69, 1, false},
    {70, 1, false},
    {71, 2, false},
    {72, 2, false},
    {73, 2, false},
    {74, 20, false},
    {75, 5, false},
    {76, 3, false},
    {77, 19, false},
    {78, 1, false},
    {79, 1, false},
    {80, 2, false},
    {81, 1, false},
    {82, 2, false, layout_registry_names::kPanes82, layout_registry_names::kAnimations82,
     layout_registry_names::kLayoutTextures82, {}, {0, 5, -1}},
    {84, 30, false},
    {85, 9, false},
    {88, 3, false},
    {89, 16, false},
    {91, 16, false},
    {92, 1, false},
    {93, 2, false},
    {94, 2, false},
    {95, 2, false},
    {96, 2, false},
    {97, 2, false},
    {98, 9, false},
    {99, 1, false},
    {100, 1, false},
    {101, 1, false},
    {102, 2, false},
    {103, 3, false},
    {104, 2, false},
    {105, 2, false},
    {106, 6, false},
    {107, 372, false},
    {108, 2, false},
    {109, 2, false},
    {110, 1, false},
    {111, 1, false},
    {112, 4, false},
    {113, 1, false},
    {114, 8, false},
    {115, 8, false},
    {116, 6, false},
    {117, 1, false},
    {118, 1, false},
    {119, 1, false},
    {120, 1, false},
    {121, 12, false},
    {122, 2, false},
    {123, 1, false},
    {124, 2, false},
    {125, 1, false},
    {126, 3, false},
    {129, 4, false},
    {130, 2, false, layout_registry_names::kPanes130, layout_registry_names::kAnimations130},
    {131, 2, false},
    {132, 2, false},
    {133, 3, false},
    {134, 2, false},
    {135, 3, false},
    {136, 1, false},
    {137, 1, false},
    {138, 2, false},
    {139, 2, false},
    {140, 7, false},
    {141, 3, false},
    {142, 2, false},
    {143, 2, false},
    {144, 2, false},
    {145, 5, false},
    {146, 5, false},
    {147, 2, false},
    {148, 1, false},
    {149, 1, false},
    {150, 4, false},
    {151, 4, false},
    {152, 1, false, layout_registry_names::kPanes152, layout_registry_names::kAnimations152},
    {154, 1, false},
    {155, 1, false},
    {156, 64, false},
    {157, 1, false},
    {158, 1, false},
    {159, 1, false},
    {160, 1, false},
    {161, 8, false},
    {163, 2, false},
    {164, 1, false},
    {166, 1, false},
    {167, 7, false},
    {170, 16, false},
    {171, 16, false},
    {172, 4, false},
    {173, 8, false},
    {174, 8, false},
    {175, 8, false},
    {176, 40, false},
    {177, 4, false},
    {178, 4, false},
    {179, 4, false},
    {180, 4, false},
    {181, 1, false},
    {182, 1, false},
    {184, 1, false},
    {185, 1, false},
    {187, 1, false},
    {188, 1, false},
    {189, 1, false},
    {190, 2, false, layout_registry_names::kPanes190, layout_registry_names::kAnimations190,
     layout_registry_names::kLayoutTextures190, {}, {0, 5, -1}},
    {191, 1, false},
    {192, 1, false},
    {193, 2, false, layout_registry_names::kPanes193, layout_registry_names::kAnimations193},
    {194, 1, false},
    {195, 19, false},
    {196, 30, false},
    {197, 16, false},
    {198, 16, false},
    {199, 8, false},
    {200, 9, false},
    {201, 10, false},
    {202, 3, false},
    {203, 2, false},
    {204, 8, false},
    {205, 1, false},
    {206, 20, false},
    {207, 20, false},
    {208, 20, false},
    {209, 12, false},
    {210, 2, false},
    {211, 2, false},
    {212, 2, false},
    {213, 39, false},
    {215, 10, false},
    {216, 8, false},
    {217, 8, false},
    {218, 3, false},
    {219, 2, false},
    {220, 9, false},
    {221, 48, false},
    {222, 4, false},
    {223, 2, false},
    {224, 2, false},
    {225, 1, false},
    {226, 4, false},
    {227, 1, false},
    {228, 20, false},
    {229, 26, false},
    {230, 1, false},
    {231, 1, true},
    {232, 2, true},
    {233, 2, true},
    {234, 10, true},
    {235, 4, true},
    {236, 16, true},
    {237, 1, true},
    {238, 16, true},
    {239, 16, true},
    {240, 4, false},
    {241, 8, false},
    {251, 1, false, {}, {}, {}, layout_registry_names::kPackageTextures251},
    {255, 1, false, {}, {}, {}, layout_registry_names::kPackageTextures255},
    {256, 1, false, {}, {}, {}, layout_registry_names::kPackageTextures256},
};
