#pragma once

#include "Platform/PlatformLogFile.h"
#include "Util/LogRotation.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

// One plain-text log file below the program's application-data folder. By
// default no file is held open between calls, so several writers may append
// to one file. A batching writer (SetBatching) keeps its file open and its
// text in memory until Flush: one thread that logs every datagram must not
// pay an open and a close for each line.
// A file that reaches the rotation limit (ProgramSettings::logRotation, read
// at construction) is set aside and writing goes on in a fresh one.
class LogsManager
{
public:
    LogsManager(std::string fileName, const std::string& subFolderName);
    // Flushes what a batching writer still holds.
    ~LogsManager();
    LogsManager(const LogsManager&) = delete;
    LogsManager& operator=(const LogsManager&) = delete;

    void CreateDir();
    // Writes the banner, one Write per piece, and keeps it to begin every
    // fresh file a rotation starts.
    void StartWith(std::vector<std::string> bannerPieces);
    void Write(const std::string& text, bool append);
    // Appends, as Write with the flag true, without building a string.
    void Append(std::string_view text);

    // Batching: appended text waits in memory until Flush (or until enough
    // of it has gathered), with the file kept open in between. Turning it
    // off flushes. The owner calls Flush often enough for readers of the file.
    void SetBatching(bool batching);
    bool IsBatching() const { return batching; }
    // Hands the waiting text to the file. A file or folder deleted since the
    // last flush is noticed here and dealt with as Write deals with a file
    // that cannot be opened.
    void Flush();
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
    void RotateAt(std::uintmax_t size);
    bool Rotate();
    // Opens the kept file, with Write's messages and its one directory
    // creation on failure; false when there is none.
    bool OpenKept();
    // Says the file could not be opened and makes its directory, once; true
    // when opening again may succeed.
    bool MayRetryAfterOpenFailure(const std::string& filePath);
    void CloseKept();
    // After text was gathered: flushes or rotates when it is time.
    void AfterAppend();

    std::string fileName;
    std::string directoryPath;
    bool directoryCreationTried;
    LogRotation rotation;
    std::vector<std::string> banner;
    // A file that cannot be set aside is retried at every write, but said
    // once, not at every write.
    bool rotationFailureReported;

    bool batching = false;
    // Batching only: the open file (null when none) and the text not yet
    // handed to it. keptSize is the file's size as it will be once the text
    // is flushed, so that rotation happens at the same line as without
    // batching.
    Platform::LogFileHandle keptFile = nullptr;
    std::string pending;
    std::uintmax_t keptSize = 0;
};
