#pragma once
// The start-up steps of the program that do not need the main window, kept apart from main so
// that tests run them too.

class QRect;
class QScreen;

// Makes the pages library ready once the QApplication exists: registers its compiled-in resources
// (images, font, catalogues; they sit in a static library, whose resource data the linker would
// otherwise drop), adds the compiled-in "Droid Sans Fallback" to the application's fonts, and
// installs the guard that lets modal child widgets block the input of the window they cover
// (ModalChildGuard). Calling it again does nothing more.
void KzInitPages();

// The window size from the screen's available area (the screen without the task bar):
// windowHeight is its bottom edge coordinate (the last pixel row, so an area 720 high starting at 0
// gives 719), at most 848; windowWidth is 400 whatever the screen.
void SetWindowSizeFromScreen(const QRect& availableGeometry);

// dpiScaleX and dpiScaleY: the screen's logical DPI in x and y divided by 96.
void SetDpiScaleFromScreen(const QScreen& screen);

// The language set-up: loads the catalogue that languageIndex chooses (0 ":/translation/zh_cn.qm",
// 1 ":/translation/en.qm", any other value none) into appTranslator and, only when it loads,
// installs appTranslator into the application (once, however often this runs). Returns whether a
// catalogue was installed; the caller then retranslates the texts its form set before.
bool InstallLanguage();
