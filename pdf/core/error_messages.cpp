/*
 * Holds the constant table of message texts, one per entry 0..101, and the list that says which
 * entry each error code reports. Error reporting goes from code to entry with MessageEntryForCode,
 * then from entry to text with ErrorMessage. Entries that only prefix a detail line, such as a
 * file name or an error location, are passed by their entry number directly and are not reached
 * through a code. The views returned refer to string literals, so they stay valid for the whole
 * run.
 */
#include "core/error_messages.h"

#include <array>

namespace docforge {
namespace {

// The message table; entries 55 and 69 do not exist and stay empty.
constexpr std::array<std::u16string_view, kMessageEntryCount> kMessages = {
    u"Parameter type is : ",
    u"Return error location is : ",
    u"Invalid Annotation Parameter Error",
    u"Flate Compression Error",
    u"Path Operator State Error",
    u"Unsupported Font Embedding Error",
    u"Font embedding fails because of license restriction.",
    u"Font name is : ",
    u"Graphics name is : ",
    u"Function name is : ",
    u"File name is : ",  // 10
    u"File Open Error",
    u"File Read Error",
    u"File Write Error",
    u"Invalid Encoding Error",
    u"Invalid Language Type Error",
    u"Empty Font Name Error",
    u"The pointer of page parameters is empty.",
    u"Font Name Code Conversion Error",
    u"Text Code Conversion Error",
    u"Invalid Color Mode Error",  // 20
    u"The Color Space is not allowed here",
    u"Invalid White Point Value Error",
    u"Invalid Black Point Value Error",
    u"Invalid Gamma Value Error",
    u"Invalid Range Value Error",
    u"Invalid ICC Color Profile Error",
    u"Unsupported ICC Color Profile Version Error",
    u"Unsupported ICC Color Profile Device Class Error",
    u"Unsupported ICC Color Profile Color Space Error",
    u"Invalid ICC Color Profile Error",  // 30
    u"Empty Color Space Error",
    u"Empty Color Error",
    u"Empty Color Profile Error",
    u"Load ICC Color Profile Error",
    u"Unsupported Color Space Error",
    u"Invalid Function Value Error",
    u"Empty Function Error",
    u"Empty Shading Error",
    u"Empty Pattern Error",
    u"Empty Form Error",  // 40
    u"Invalid Paint Mode Operator Error",
    u"Invalid Graphics State Mode Operator Error",
    u"Memory Not Enough Error",
    u"Invalid Text Parameter Error",
    u"User password and master password are same, different passwords required.",
    u"Destination names definition is duplicate.",
    u"Invalid page number for named destination",
    u"Invalid page number for internal destination link",
    u"Invalid User Password Error",
    u"Invalid Master Password Error",  // 50
    u"Empty File Name Error",
    u"Empty Pointer Error",
    u"JPEG Compression Error",
    u"Unsupported Graphics Type Error",
    u"",
    u"Image Data Processing Error : Conversion",
    u"Image Data Processing Error : Path Through",
    u"Image Data Processing Error : Load",
    u"Image Data Processing Error : White Point",
    u"Error location is : ",  // 60
    u"FindCmap error, cmap name is : ",
    u"Invalid PDF Version Error",
    u"Invalid Outline Page No Error",
    u"Annotation function call is out of order.",
    u"Imported File Error",
    u"Imported Page Error",
    u"Restricted PDF can't be imported.",
    u"PDF version setting is lower than that of imported PDF.",
    u"",
    u"Imported Page Resource Error",  // 70
    u"Imported Page Contents Error",
    u"PDF import function is not supported in pattern definition.",
    u"Image can't be colorized because of color space.",
    u"Invalid Annotation Icon Error",
    u"Font Module Error : Font Not Found",
    u"Font Module Error : Style Not Found",
    u"Font Module Error : Font Folder Not Found",
    u"Font Module Error : Invalid Language Setting",
    u"Font Module Error : Invalid Font Configuration File",
    u"Font Module Error : Invalid Weight Setting",  // 80
    u"Font Module Error : Alias name definition is duplicate.",
    u"Font Module Error : Font Configuration File Not Found",
    u"Font Module Error : Font File Not Found",
    u"Font Module Error : Can't Get Character Width",
    u"Font Module Error : Can't Get Font Type",
    u"Font Module Error : Can't Get Glyph Index",
    u"Font Module Error : Can't Get Type1 Font Character Code",
    u"Font Module Error : Can't Check Code Existence",
    u"Font Module Error : Font Embedding Status",
    u"Font Module Error : Can't Get Default Character Width",  // 90
    u"Font Module Error : Can't Get Encoding Scheme (Type1 AFM or PS nonCID Font)",
    u"Font Module Error : Can't Get Encoding Scheme (Type1 PFM)",
    u"Font Module Error : Can't Get TrueType Font Signature",
    u"Font Module Error : Can't Get Outline Text Metrics",
    u"Font Module Error : Can't Get Embedded Font Information (Type1)",
    u"Font Module Error : Can't Get Embedded Font Information (TrueType)",
    u"Font Module Error : Can't Get Post Script Name",
    u"Font Module Error : Can't Get Font Family Name",
    u"Font Module Error : Can't Get Type1 Character Code Assign Map",
    u"Font Module Error : Group Number Setting",  // 100
    u"Font Module Error : Can't Get CIDSystemInfo (OpenType)",
};

// One pairing of an error code with the index of its text in kMessages.
struct CodeEntry {
  ErrorCode code;
  // This must lie in 0..101 for the code to have words; each pair listed does, and the highest is
  // 101.
  int entry;
};

// Which table entry each code reports. 3020 names text conversion here; font-name
// conversion failures pass entry 18 themselves.
constexpr CodeEntry kCodeEntries[] = {
    {1001, 75}, {1002, 84}, {1003, 86},  {1004, 87},  {1005, 88},  {1006, 90}, {1007, 91},
    {1008, 93}, {1009, 94}, {1010, 95},  {1011, 96},  {1012, 97},  {1013, 98}, {1014, 99},
    {1015, 100}, {1016, 85}, {1017, 89}, {1018, 101}, {1019, 92},  {1020, 78}, {1021, 79},
    {1022, 80}, {1023, 81}, {1024, 82},  {1025, 83},  {1026, 77},  {1027, 76},
    {2001, 56}, {2002, 57}, {2003, 58},  {2004, 54},  {2007, 59},
    {3001, 11}, {3002, 12}, {3003, 13},  {3004, 4},   {3006, 20},  {3008, 41}, {3010, 44},
    {3012, 14}, {3013, 15}, {3014, 16},  {3015, 2},   {3016, 17},  {3018, 51}, {3019, 43},
    {3020, 19}, {3021, 45}, {3022, 49},  {3023, 50},  {3024, 3},   {3025, 6},  {3026, 5},
    {3027, 52}, {3028, 61}, {3029, 62},  {3030, 63},  {3031, 46},  {3032, 47}, {3033, 48},
    {3034, 64}, {3035, 65}, {3036, 66},  {3037, 67},  {3038, 68},  {3040, 70}, {3041, 71},
    {3042, 72}, {3043, 22}, {3044, 23},  {3045, 24},  {3046, 25},  {3047, 31}, {3048, 32},
    {3049, 27}, {3050, 28}, {3051, 29},  {3052, 21},  {3053, 73},  {3054, 36}, {3055, 34},
    {3056, 35}, {3057, 37}, {3058, 38},  {3059, 39},  {3060, 33},  {3061, 30}, {3062, 40},
};

}  // namespace

// Example: code 3003 maps to entry 13, which gives "File Write Error".
std::u16string_view ErrorMessage(int entry) {
  // A negative or too-large entry gives an empty view rather than reading past the table; this
  // turns the -1 of an unmapped code into an empty message.
  if (entry < 0 || entry >= kMessageEntryCount) return {};
  // The cast comes after the range check, so it never sees a negative value.
  return kMessages[static_cast<size_t>(entry)];
}

int MessageEntryForCode(ErrorCode code) {
  // A linear scan over the pairs in listed order, where the first pair whose code matches decides.
  // Codes in the gaps, such as 2005, 3005 or 3039, match nothing.
  for (const auto& e : kCodeEntries) {
    if (e.code == code) return e.entry;
  }
  // -1 is never a valid entry, so ErrorMessage answers it with an empty view and RecordCodeError
  // then records a message with no words.
  return -1;
}

}  // namespace docforge
