#pragma once

#include "LogRotation.h"

#include <cstdint>
#include <string>
#include <vector>

// One plain-text log file below the program's application-data folder. No file
// is held open between calls, so several writers may append to one file.
// A file that reaches the rotation limit (ProgramSettings::logRotation, read
// at construction) is set aside and writing goes on in a fresh one.
class LogsManager
{
public:
    LogsManager(std::string fileName, const std::string& subFolderName);

    void CreateDir();
    // Writes the banner, one Write per piece, and keeps it to begin every
    // fresh file a rotation starts.
    void StartWith(std::vector<std::string> bannerPieces);
    void Write(const std::string& text, bool append);
    // Every line replaces the one before: a file ending in a line break reads
    // back as an empty string.
    std::string Read();
    void Remove();

    const std::string& GetFileName() const { return fileName; }
    const std::string& GetDirectoryPath() const { return directoryPath; }
    std::string GetFilePath() const { return directoryPath + fileName; }
    // The file set aside number times: the file's path followed by ".number".
    std::string GetRotatedPath(std::uint32_t number) const;

private:
    // Write without the size check; false when the text was lost.
    bool Put(const std::string& text, bool append);
    void RotateWhenFull();
    bool Rotate();

    std::string fileName;
    std::string directoryPath;
    bool directoryCreationTried;
    LogRotation rotation;
    std::vector<std::string> banner;
    // A file that cannot be set aside is retried at every write, but said
    // once, not at every write.
    bool rotationFailureReported;
};
