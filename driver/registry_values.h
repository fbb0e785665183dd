// The driver's registry values under "SOFTWARE\NORVANE\Foliant\2.0\": the product
// folder, the settings file chosen last and the one chosen for the next job, and the
// path of the settings file a job loads.
#pragma once
#include <string>

namespace printbridge {

constexpr size_t kRegistryValueMaxBytes = 512;

// "PdfDllPath" from the machine hive, every other value from the user's. The text
// read, or nullopt-like empty with found=false when the key cannot be opened; a value
// longer than 512 bytes reads as empty.
std::u16string ReadRegistryValue(const std::u16string& name, bool* key_opened = nullptr);
// Why a read of the registry file failed since the last call ("<file>: <reason>"; the
// first such failure), which a value read as empty does not tell; empty when none did.
std::string TakeRegistryReadFailure();
// The product folder with its trailing separator; empty when not set.
std::u16string GetPdfDllPath();
// Copies "PDFSettingTempFN" of the user to "PDFSettingFN" of the user (creating the
// key), so this job's choice becomes the last-chosen one.
void CommitSettingsName();
// Fills an empty "PDFSettingTempFN" from "PDFSettingFN" of the user, else the machine.
void GetSettingsFileName();
// The settings file of the next job: the product folder's "Settings\" file when it
// opens or is there unreadable (or its folder cannot be searched), else the
// "CustomSettings\" one; at most 511 characters.
std::u16string GetSettingsFilePath();

}  // namespace printbridge
