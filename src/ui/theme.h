#pragma once
#include <QColor>
#include <QMargins>
#include <QSize>

// The fixed dark look of the main window. Font sizes are pixel sizes.
namespace brevix::theme {

inline constexpr QSize kWindowSize{680, 740};
// What a window manager's frame usually takes around a window (title bar on top), for fitting the
// window to a small screen before it has a frame of its own.
inline constexpr QMargins kTypicalFrame{4, 38, 4, 4};
// The toolkit's own accent where no colour is set on a widget.
inline constexpr const char* kAccentDarkBlue = "#1f538d";

// Colours, darkest first.
inline constexpr const char* kWindowBackground = "#080808";
inline constexpr const char* kInset = "#0a0a0a";
inline constexpr const char* kPanel = "#0e0e0e";
inline constexpr const char* kRaised = "#141414";
inline constexpr const char* kLine = "#161616";
inline constexpr const char* kEdge = "#1a1a1a";
inline constexpr const char* kBorder = "#1e1e1e";
inline constexpr const char* kDim = "#666666";
inline constexpr const char* kMuted = "#888888";
inline constexpr const char* kSoft = "#999999";
inline constexpr const char* kHoverLight = "#dddddd";
inline constexpr const char* kHoverLighter = "#eeeeee";
inline constexpr const char* kWhite = "#ffffff";
inline constexpr const char* kBlack = "#000000";
inline constexpr const char* kTransparent = "transparent";
// Text of a disabled button: the look no table sets, kept dim so "Delete" reads as unavailable.
inline constexpr const char* kDisabledText = "#3a3a3a";

// Fonts.
inline constexpr const char* kTitleFamily = "Teko Light";
inline constexpr const char* kTextFamily = "Outfit ExtraLight";
inline constexpr int kTitlePx = 32;
inline constexpr int kSubtitlePx = 12;
inline constexpr int kHeaderControlPx = 11;
inline constexpr int kTogglePx = 13;
inline constexpr int kToolbarPx = 11;
inline constexpr int kCaptionPx = 9;
inline constexpr int kNewCategoryPx = 10;
inline constexpr int kCategoryPx = 11;
inline constexpr int kSearchPx = 12;
inline constexpr int kCountPx = 9;
inline constexpr int kFormTitlePx = 10;
inline constexpr int kHintPx = 9;
inline constexpr int kFieldCaptionPx = 10;
inline constexpr int kFieldPx = 12;
inline constexpr int kArrowPx = 16;
inline constexpr int kVariablePx = 9;
inline constexpr int kFormButtonPx = 12;
inline constexpr int kUseCountPx = 10;
inline constexpr int kChipPx = 12;
inline constexpr int kPreviewPx = 11;
inline constexpr int kEmptyMessagePx = 12;

// Window edges and bands.
inline constexpr int kEdgePad = 24;
inline constexpr int kHeaderHeight = 64;
inline constexpr int kTitleGroupPadY = 12;
inline constexpr int kSubtitlePadY = 4;
inline constexpr QSize kStatusPillSize{80, 28};
inline constexpr int kStatusPillRadius = 20;
inline constexpr int kPillGap = 8;
inline constexpr QSize kMinimizeSize{150, 28};
inline constexpr int kMinimizeRadius = 14;
inline constexpr int kDividerHeight = 1;
inline constexpr QMargins kToolbarPad{kEdgePad, 14, kEdgePad, 8};
inline constexpr QSize kToggleSize{155, 38};
inline constexpr QSize kDonateSize{100, 38};
inline constexpr QSize kBackupButtonSize{80, 38};
inline constexpr int kToolbarRadius = 19;
inline constexpr int kToolbarGap = 6;
inline constexpr int kThinBorder = 1;

// Content band.
inline constexpr QMargins kContentPad{kEdgePad, 0, kEdgePad, 8};
inline constexpr int kSidebarWidth = 150;
inline constexpr int kSidebarGap = 8;
inline constexpr int kPanelRadius = 12;
inline constexpr QMargins kSidebarCaptionPad{14, 14, 14, 8};
inline constexpr QMargins kCategoryListPad{8, 0, 8, 8};
inline constexpr QMargins kNewCategoryPad{10, 0, 10, 10};
inline constexpr int kNewCategoryHeight = 28;
inline constexpr int kNewCategoryRadius = 6;
inline constexpr int kCategoryButtonHeight = 30;
inline constexpr int kCategoryButtonRadius = 6;
inline constexpr int kCategoryButtonGap = 2;
inline constexpr int kCategoryTextIndent = 10;
inline constexpr int kSearchGap = 6;
inline constexpr int kSearchHeight = 36;
inline constexpr int kSearchRadius = 8;
inline constexpr int kSearchIconSize = 10;
inline constexpr int kFieldTextIndent = 8;
inline constexpr int kTextBoxIndent = 4;
inline constexpr int kTextBoxPadY = 2;
inline constexpr QMargins kColumnHeaderPad{12, 10, 12, 4};
inline constexpr int kColumnHeaderHeight = 28;
inline constexpr int kShortcutCaptionIndent = 8;
inline constexpr int kShortcutCaptionWidth = 120;
inline constexpr QMargins kListPad{12, 0, 12, 8};
inline constexpr QMargins kCountPad{14, 0, 14, 8};

// Rows of the shortcut list.
inline constexpr int kRowHeight = 40;
inline constexpr int kRowPadY = 2;
inline constexpr int kRowRadius = 7;
inline constexpr QSize kChipSize{110, 26};
inline constexpr int kChipPadLeft = 8;
inline constexpr int kChipPadRight = 10;
inline constexpr int kChipRadius = 5;
inline constexpr int kEmptyMessagePadY = 30;
// The mark on a shortcut that cannot be typed as it is stored.
inline constexpr int kWarningMarkSize = 10;

// Editor form.
inline constexpr QMargins kFormPad{kEdgePad, 0, kEdgePad, 8};
inline constexpr QMargins kFormTopPad{16, 12, 16, 6};
inline constexpr QMargins kInputRowPad{16, 0, 16, 10};
inline constexpr QMargins kButtonRowPad{16, 0, 16, 12};
inline constexpr int kFieldGapY = 3;
inline constexpr QSize kKeyEntrySize{110, 34};
inline constexpr int kFieldRadius = 7;
inline constexpr int kArrowPadX = 10;
inline constexpr int kArrowPadTop = 14;
inline constexpr int kInsertCaptionGap = 4;
// What a switched-off category and its shortcuts are drawn with.
inline constexpr double kSwitchedOffOpacity = 0.4;
inline constexpr int kVariablePxPerChar = 7;
inline constexpr int kVariableExtraPx = 4;
inline constexpr int kVariableHeight = 20;
inline constexpr int kVariableRadius = 4;
inline constexpr int kVariablePadX = 1;
inline constexpr int kValEntryHeight = 56;
inline constexpr QSize kAddButtonSize{125, 34};
inline constexpr QSize kDeleteButtonSize{80, 34};
inline constexpr QSize kClearButtonSize{70, 34};
inline constexpr int kFormButtonRadius = 7;
inline constexpr int kFormButtonGap = 8;

}  // namespace brevix::theme
