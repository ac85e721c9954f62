#include "Logs/LogsManager.h"

#include "Platform/PlatformFiles.h"
#include "Platform/PlatformFolders.h"
#include "Util/MiscUtils.h"
#include "Util/ProgramSettings.h"

#include <exception>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <system_error>
#include <utility>

namespace
{
// Paths are UTF-8 text; this reaches folder names outside ASCII everywhere.
std::filesystem::path ToPath(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

// Text gathered by a batching writer beyond this goes to the file at once:
// it bounds the memory held and the loss should the process die.
constexpr std::size_t kFlushBytes = 64 * 1024;
} // namespace

LogsManager::LogsManager(std::string fileName, const std::string& subFolderName)
    : fileName(std::move(fileName)), directoryCreationTried(false),
      rotation(ProgramSettings::Get().logRotation), rotationFailureReported(false)
{
    directoryPath = MiscUtils::GetLocalAppDataPath() + MiscUtils::programFolder + subFolderName;
    this->fileName = std::string(1, Platform::kPathSeparator) + this->fileName;
    std::cout << "LogsManager(): Target file location is: " << directoryPath << this->fileName
              << std::endl;
}

LogsManager::~LogsManager()
{
    Flush();
    CloseKept();
}

void LogsManager::CreateDir()
{
    try
    {
        if (std::filesystem::create_directories(ToPath(directoryPath)))
        {
            std::cout << "LogsManager(CreateDir): The directory \"" << directoryPath
                      << "\" is created." << std::endl;
        }
        else
        {
            std::cerr << "LogsManager(CreateDir): The directory \"" << directoryPath
                      << "\" already exists or cannot be created." << std::endl;
        }
    }
    catch (const std::exception& exception)
    {
        std::cerr << "LogsManager(): Exception during directory creation: " << exception.what()
                  << std::endl;
    }
}

void LogsManager::StartWith(std::vector<std::string> bannerPieces)
{
    banner = std::move(bannerPieces);
    for (const std::string& piece : banner)
    {
        Write(piece, true);
    }
}

void LogsManager::Write(const std::string& text, bool append)
{
    if (batching && append)
    {
        Append(text);
        return;
    }
    if (batching)
    {
        // Replacing the content: what waits belongs before it, and the kept
        // handle must not outlive the old content.
        Flush();
        CloseKept();
    }
    if (Put(text, append))
    {
        RotateWhenFull();
    }
}

void LogsManager::Append(std::string_view text)
{
    if (!batching)
    {
        Write(std::string(text), true);
        return;
    }
    // The first text after a flush finds the file as Write would: a file
    // that cannot be opened is said now, and the text is lost as there.
    if (keptFile == nullptr && pending.empty() && !OpenKept())
    {
        return;
    }
    pending.append(text);
    keptSize += text.size();
    AfterAppend();
}

void LogsManager::AfterAppend()
{
    if (keptSize >= rotation.limitBytes)
    {
        Flush();
        RotateAt(keptSize);
    }
    else if (pending.size() >= kFlushBytes)
    {
        Flush();
    }
}

void LogsManager::SetBatching(bool batching)
{
    if (!batching)
    {
        Flush();
        CloseKept();
    }
    else
    {
        pending.reserve(kFlushBytes + 4096);
    }
    this->batching = batching;
}

void LogsManager::Flush()
{
    if (pending.empty())
    {
        return;
    }
    // Deleted while open, the file would swallow the text unseen: it is let
    // go and the path opened again, folder creation included.
    if (keptFile != nullptr && !Platform::LogFileIsAt(keptFile, GetFilePath()))
    {
        CloseKept();
    }
    if (keptFile == nullptr && !OpenKept())
    {
        pending.clear();
        return;
    }
    Platform::LogFileAppend(keptFile, pending.data(), pending.size());
    pending.clear();
    keptSize = Platform::LogFileSize(keptFile);
}

bool LogsManager::OpenKept()
{
    const std::string filePath = GetFilePath();
    keptFile = Platform::LogFileOpen(filePath);
    if (keptFile != nullptr)
    {
        keptSize = Platform::LogFileSize(keptFile) + pending.size();
        return true;
    }
    return MayRetryAfterOpenFailure(filePath) && OpenKept();
}

void LogsManager::CloseKept()
{
    Platform::LogFileClose(keptFile);
    keptFile = nullptr;
}

bool LogsManager::MayRetryAfterOpenFailure(const std::string& filePath)
{
    std::cerr << "LogsManager(Write): Cannot open the logs file \"" << filePath << "\"."
              << std::endl;
    // The directory is made at most once: a second failure loses the text.
    if (directoryCreationTried)
    {
        std::cerr << "LogsManager(Write): Cannot create the directory and the logs file at \""
                  << filePath << "\"." << std::endl;
        return false;
    }
    directoryCreationTried = true;
    CreateDir();
    return true;
}

std::string LogsManager::GetRotatedPath(std::uint32_t number) const
{
    return GetFilePath() + "." + std::to_string(number);
}

bool LogsManager::Put(const std::string& text, bool append)
{
    const std::string filePath = GetFilePath();
    std::ofstream logFile(ToPath(filePath), append ? std::ios::app : std::ios::trunc);
    if (logFile.is_open())
    {
        logFile << text;
        logFile.close();
        return true;
    }

    return MayRetryAfterOpenFailure(filePath) && Put(text, append);
}

void LogsManager::RotateWhenFull()
{
    // The size on disk, not a count of our own: another process may append
    // to the same file (two clients of one account share Thread_0.logs).
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(ToPath(GetFilePath()), error);
    if (!error)
    {
        RotateAt(size);
    }
}

void LogsManager::RotateAt(std::uintmax_t size)
{
    if (size < rotation.limitBytes)
    {
        return;
    }
    // The kept handle would follow the file to its new name.
    CloseKept();
    if (!Rotate())
    {
        if (!rotationFailureReported)
        {
            std::cerr << "LogsManager(Write): Cannot rotate the logs file \"" << GetFilePath()
                      << "\"." << std::endl;
            rotationFailureReported = true;
        }
        return;
    }
    rotationFailureReported = false;
    // Put, not Write: a limit smaller than the banner must not rotate again
    // before the next line.
    for (const std::string& piece : banner)
    {
        Put(piece, true);
    }
}

bool LogsManager::Rotate()
{
    std::error_code error;
    if (rotation.keep == 0)
    {
        return std::filesystem::remove(ToPath(GetFilePath()), error);
    }
    // Oldest first, so that each rename finds its target free or holding the
    // file that is to go.
    for (std::uint32_t number = rotation.keep - 1; number >= 1; --number)
    {
        if (std::filesystem::exists(ToPath(GetRotatedPath(number)), error))
        {
            Platform::RenameReplacing(GetRotatedPath(number), GetRotatedPath(number + 1));
        }
    }
    return Platform::RenameReplacing(GetFilePath(), GetRotatedPath(1));
}

std::string LogsManager::Read()
{
    Flush();
    const std::string filePath = GetFilePath();
    std::ifstream logFile(ToPath(filePath));
    if (!logFile.is_open())
    {
        std::cerr << "LogsManager(Read): Cannot open the logs file \"" << filePath << "\"."
                  << std::endl;
    }
    std::string extractedLines;
    while (std::getline(logFile, extractedLines))
    {
        std::cout << "LogsManager(Read): Line:  \"" << extractedLines
                  << "\" read from the logs file." << std::endl;
    }
    logFile.close();
    return extractedLines;
}

void LogsManager::Remove()
{
    Flush();
    CloseKept();
    const std::string filePath = GetFilePath();
    if (std::filesystem::remove(ToPath(filePath)))
    {
        std::cout << "LogsManager(Remove): The logs file \"" << filePath << "\" is removed."
                  << std::endl;
        directoryCreationTried = false;
    }
    else
    {
        std::cerr << "LogsManager(Remove): Cannot remove the logs file \"" << filePath << "\"."
                  << std::endl;
    }
}
