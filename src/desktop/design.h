// The windows' design, once for every front end: their texts, colours,
// fonts and geometry (pixels at 96 dots per inch, client coordinates). The
// Qt windows take them from their .ui layouts as well, which the GUI test
// holds to these values; the Win32 windows take them from here alone.
#pragma once

#include <array>
#include <cstdint>

namespace design {

struct TRect {
    int left, top, width, height;
};

struct TSize {
    int width, height;
};

struct TColour {
    std::uint8_t red, green, blue;
};

// What every window shares.
inline constexpr const char* ApplicationTitle = "Vellumor";
inline constexpr const char* FontFace = "MS Sans Serif";
inline constexpr int FontHeight = -11; // 8 points
inline constexpr int BoxFontHeight = -13;
inline constexpr TColour ButtonText{0, 0, 128};  // navy, bold
inline constexpr TColour ButtonHot{255, 255, 0}; // under the mouse, bold
inline constexpr TColour Silver{192, 192, 192};
inline constexpr TColour White{255, 255, 255};

// The main window.
inline constexpr TSize MainClient{367, 180};
inline constexpr TColour MainBackground{223, 224, 228};
inline constexpr const char* CaptionSuffix = " Veva";
inline constexpr TRect InputBox{8, 8, 329, 22};
inline constexpr TRect InputBrowse{338, 8, 22, 22};
inline constexpr TRect OutputBox{8, 32, 329, 22};
inline constexpr TRect OutputBrowse{338, 32, 22, 22};
inline constexpr TRect AlgorithmList{8, 64, 153, 81};
inline constexpr TRect EncryptButton{168, 70, 193, 25};
inline constexpr TRect DecryptButton{168, 96, 193, 24};
inline constexpr TRect AboutButton{168, 121, 193, 24};
inline constexpr TRect Banner{8, 152, 353, 25};
inline constexpr TColour BannerBackground{182, 189, 210};
inline constexpr const char* InputPlaceholder = "Input filename";
inline constexpr const char* OutputPlaceholder = "Output filename";
inline constexpr const char* AlgorithmCaption = "Algorithms";
// What assistive technology reads for the two boxes, which show no label.
inline constexpr const char* InputBoxName = "Input file";
inline constexpr const char* OutputBoxName = "Output file";
// The list as designed, in two columns; the window keeps the first three in one.
inline constexpr std::array<const char*, 6> Algorithms{"ICE", "DES", "Cast-128", "Cast-256", "Rijndael ", "Two Fish"};
inline constexpr int DesignedColumns = 2;
inline constexpr int KeptAlgorithms = 3;
inline constexpr const char* EncryptCaption = "Encrypt";
inline constexpr const char* DecryptCaption = "Decrypt";
inline constexpr const char* AboutCaption = "About";
inline constexpr TSize BrowseGlyph{19, 17};
inline constexpr int AutoRepeatDelayMs = 500;
inline constexpr int AutoRepeatIntervalMs = 100;
inline constexpr const char* BannerText =
    "Vellumor Veva  -  one file at a time, under one pass phrase, with ICE, DES or CAST-128  -  www.vellumor.example";
inline constexpr int BannerStepMs = 30;
inline constexpr const char* OpenDialogTitle = "Choose the input file";
inline constexpr const char* SaveDialogTitle = "Choose the output file";
inline constexpr const char* AnyFileFilter = "Any file";

// The pass phrase dialog.
inline constexpr TSize PassClient{342, 62};
inline constexpr TColour PassBackground{208, 206, 213};
inline constexpr const char* PassTitle = "Enter password phrase";
inline constexpr const char* ConfirmTitle = "Confirm pass phrase";
inline constexpr TRect PassBox{8, 8, 329, 22};
inline constexpr TRect PassOk{8, 32, 247, 24};
inline constexpr TRect PassCancel{256, 32, 81, 24};
inline constexpr const char* PassOkCaption = "Enter password phrase";
// The second asking says so on its largest text, not only in its title.
inline constexpr const char* ConfirmOkCaption = "Confirm password phrase";
inline constexpr const char* PassCancelCaption = "Cancel";
inline constexpr char PasswordChar = '#';
inline constexpr const char* PassphraseNotEncodable =
    "The pass phrase has characters this system cannot encode.\rUse other characters.";

// The About box.
inline constexpr TSize AboutClient{279, 88};
inline constexpr const char* AboutTitle = "About";
inline constexpr int GradientBands = 100; // white at the top to silver at the bottom
inline constexpr TRect TitleLabel{86, 8, 94, 22};
inline constexpr const char* TitleFontFace = "Bookman Old Style";
inline constexpr int TitleFontHeight = -19; // bold
inline constexpr TRect LogoImage{16, 16, 32, 32};
inline constexpr TRect VersionLabel{128, 32, 58, 13};
inline constexpr TRect RightsLabel{106, 48, 97, 13};
inline constexpr const char* RightsNotice = "\u00a9 2025 Vellumor";
inline constexpr TRect UrlLabel{87, 64, 144, 13};
inline constexpr const char* UrlText = "www.vellumor.example";
inline constexpr const char* UrlAddress = "https://www.vellumor.example/";

// Messages, questions and progress.
inline constexpr const char* WarningTitle = "Warning";
inline constexpr const char* InformationTitle = "Information";
inline constexpr const char* ErrorTitle = "Error";
inline constexpr const char* QuestionTitle = "Confirm";
inline constexpr const char* EncryptingTitle = "Encrypting";
inline constexpr const char* DecryptingTitle = "Decrypting";

} // namespace design
