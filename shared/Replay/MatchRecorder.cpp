/*
 * Records a running match into files without making the caller wait for the disk. On the caller's
 * thread, Take and Tick gather entries into chunks, add keyframes and decide when a new file
 * begins. Push hands the finished bytes over a queue to the writer thread, where Write creates
 * files, writes to them and removes old ones. The queue, its byte count and the failure state are
 * shared under queueMutex. Start must come before Take or Tick has an effect, and Stop lets the
 * writer finish what is queued.
 */
#include "Replay/MatchRecorder.h"

#include "Net/Packet.h"
#include "Platform/PlatformClock.h"
#include "Platform/PlatformFolders.h"
#include "Replay/DemoEntry.h"
#include "Replay/DemoFormat.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>
#include <utility>

namespace
{
constexpr const char* kPrefix = "zentrofa-";
constexpr const char* kExtension = ".zdemo";

std::uint64_t WallMilliseconds()
{
    return static_cast<std::uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::system_clock::now().time_since_epoch())
                                          .count());
}

std::filesystem::path RecordPath(const std::string& utf8)
{
    return std::filesystem::u8path(utf8);
}

// Empty text is refused, so std::stoul below is sure to find a digit.
bool AllDigits(const std::string& text)
{
    return !text.empty() && text.find_first_not_of("0123456789") == std::string::npos;
}

// A recording of this port, by its name: its time stamp and its attempt
// (1 without a suffix). False for any other file.
bool ParseRecordingName(const std::string& name, const std::string& portText, std::string& stamp,
                        unsigned long& attempt)
{
    const std::string prefix = kPrefix;
    const std::string extension = kExtension;
    // zentrofa-YYYYMMDD-HHMMSS-PORT[-N].zdemo
    if (name.size() < prefix.size() + 16 + extension.size() || name.rfind(prefix, 0) != 0 ||
        name.compare(name.size() - extension.size(), extension.size(), extension) != 0)
    {
        return false;
    }
    // Eight digits, a dash and six digits. The least length checked above covers these 15
    // characters and one more, so the reads here stay inside the name.
    stamp = name.substr(prefix.size(), 15);
    if (!AllDigits(stamp.substr(0, 8)) || stamp[8] != '-' || !AllDigits(stamp.substr(9, 6)))
    {
        return false;
    }
    std::string rest =
        name.substr(prefix.size() + 15, name.size() - prefix.size() - 15 - extension.size());
    // -PORT or -PORT-N
    if (rest.rfind("-" + portText, 0) != 0)
    {
        return false;
    }
    rest = rest.substr(1 + portText.size());
    attempt = 1;
    if (rest.empty())
    {
        return true;
    }
    // Also turns away a longer port: for port 777, a name with -7777 leaves "7", which has no
    // dash. At most nine digits pass, so std::stoul cannot overflow.
    if (rest[0] != '-' || !AllDigits(rest.substr(1)) || rest.size() > 10)
    {
        return false;
    }
    attempt = std::stoul(rest.substr(1));
    // FileName writes a suffix only from 2 on, so -0 and -1 are not names it made.
    return attempt >= 2;
}
} // namespace

// The writer thread uses this copy of the port, and the start time carried in each item, so it
// need not read header, which Begin changes.
MatchRecorder::MatchRecorder(RecordSettings settings, DemoHeader header, std::size_t queueLimit)
    : settings(std::move(settings)), port(header.port), header(std::move(header)),
      queueLimit(queueLimit)
{
}

MatchRecorder::~MatchRecorder()
{
    Stop();
}

std::string MatchRecorder::FileName(std::uint64_t startTime, std::uint16_t port, int attempt)
{
    std::tm utc{};
    if (!Platform::ToUtcTime(static_cast<std::time_t>(startTime / 1000), utc))
    {
        // A time that cannot be converted gives the stamp 19000100-000000, which still has the
        // form ParseRecordingName accepts.
        utc = std::tm{};
    }
    char stamp[32];
    std::snprintf(stamp, sizeof(stamp), "%04d%02d%02d-%02d%02d%02d", utc.tm_year + 1900,
                  utc.tm_mon + 1, utc.tm_mday, utc.tm_hour, utc.tm_min, utc.tm_sec);
    std::string name = std::string(kPrefix) + stamp + "-" + std::to_string(port);
    if (attempt > 1)
    {
        name += "-" + std::to_string(attempt);
    }
    return name + kExtension;
}

bool MatchRecorder::Start(std::uint32_t now)
{
    // A second call starts nothing and returns true as long as the writer thread has not been
    // joined, even if recording has ended since.
    if (writer != nullptr || !settings.IsOn())
    {
        return writer != nullptr;
    }
    writer = Platform::StartThread(&WriterLoop, this);
    if (writer == nullptr)
    {
        StopWith("no thread could be started to write");
        return false;
    }
    // Must be set before Begin, because Push drops items while recording is false.
    recording = true;
    Begin(now);
    return true;
}

void MatchRecorder::Begin(std::uint32_t now)
{
    // Taken before fileStart moves, since Rebase shifts the kept times by this span.
    const std::uint32_t elapsed = Since(now);
    fileStart = now;
    header.startTime = WallMilliseconds();
    Item item;
    item.newFile = true;
    item.startTime = header.startTime;
    // Header and opening keyframe travel in one item marked newFile, so the writer creates the
    // file and writes both before anything else.
    item.bytes = header.Encode();
    // The match as it stands, when a file begins with players present.
    keyframes.Rebase(elapsed);
    if (keyframes.Players() > 0)
    {
        keyframes.Build(0, item.bytes);
    }
    // Push adds the item's size, so fileBytes equals openingBytes once it is queued. A larger
    // fileBytes later means that the file holds more than its opening.
    fileBytes = 0;
    openingBytes = item.bytes.size();
    nextKeyframe = kKeyframeMilliseconds;
    changedSinceKeyframe = false;
    Push(std::move(item));
}

void MatchRecorder::Take(std::uint32_t now, const Packet& packet)
{
    if (!recording)
    {
        return;
    }
    std::uint32_t time = Since(now);
    std::vector<unsigned char>& entry = entryBytes;
    // clear keeps the capacity, so the buffer is reused from packet to packet.
    entry.clear();
    if (!DemoEntry::Encode(time, packet, entry))
    {
        return;
    }
    if (!chunk.Empty() && time - chunk.FirstTime() >= kChunkMilliseconds)
    {
        FlushChunk();
    }
    // A file that would grow past the limit with this entry ends before it,
    // unless it holds no more than its opening.
    const std::uint64_t afterEntry = fileBytes + DemoFormat::kChunkHeaderSize +
                                     chunk.PayloadSize() + entry.size() + DemoFormat::kChecksumSize;
    // With a limit of 1000, 900 bytes in the file and 40 in the chunk, an entry of 30 makes 900 +
    // 20 + 40 + 30 + 8 = 998 and fits; one of 33 makes 1001 and begins a new file. Without the
    // second test, a limit smaller than the opening would begin a file for every packet.
    if (afterEntry > settings.limitBytes && fileBytes + chunk.PayloadSize() > openingBytes)
    {
        // The waiting entries carry times of the old file, so they must be queued before Begin
        // queues the new one.
        FlushChunk();
        Begin(now);
        if (!recording)
        {
            return;
        }
        // The entry was encoded with the old file's time and has to be encoded again for the new
        // one.
        time = 0;
        entry.clear();
        DemoEntry::Encode(time, packet, entry);
    }
    chunk.AddEncoded(entry);
    // Comes after Begin, so the opening keyframe does not yet hold this packet, which follows it
    // as an event.
    keyframes.Take(time, packet);
    changedSinceKeyframe = true;
}

void MatchRecorder::Tick(std::uint32_t now)
{
    if (!recording)
    {
        return;
    }
    {
        // The lock ends with this block, because the calls below reach Push, which locks the same
        // mutex.
        std::lock_guard<std::mutex> lock(queueMutex);
        if (writerFailed)
        {
            recording = false;
            return;
        }
    }
    const std::uint32_t time = Since(now);
    if (!chunk.Empty() && time - chunk.FirstTime() >= kChunkMilliseconds)
    {
        FlushChunk();
    }
    if (time >= nextKeyframe)
    {
        // Events from before the keyframe must lie before it in the file.
        FlushChunk();
        // A quiet stretch needs no new keyframe: the last one and the
        // chunks after it still say everything.
        if (changedSinceKeyframe && recording)
        {
            Item item;
            keyframes.Build(time, item.bytes);
            // A keyframe that would take the file past the limit opens the
            // next one instead, which begins with the same.
            if (fileBytes + item.bytes.size() > settings.limitBytes && fileBytes > openingBytes)
            {
                // Begin sets nextKeyframe and changedSinceKeyframe itself, hence the early return.
                Begin(now);
                return;
            }
            Push(std::move(item));
        }
        changedSinceKeyframe = false;
        // The next whole multiple after time, so a late tick does not catch up on missed ones:
        // were the interval 10000, a tick at 34500 would set 40000.
        nextKeyframe = (time / kKeyframeMilliseconds + 1) * kKeyframeMilliseconds;
    }
    // Age is checked here and not in Take, so a file also ends on time when no packets come.
    if (recording && time >= kLongestFileMilliseconds)
    {
        FlushChunk();
        Begin(now);
    }
}

void MatchRecorder::FlushChunk()
{
    if (chunk.Empty())
    {
        return;
    }
    Item item;
    chunk.Finish(DemoFormat::ChunkKind::Events, chunk.FirstTime(), item.bytes);
    Push(std::move(item));
}

void MatchRecorder::Push(Item item)
{
    if (!recording)
    {
        return;
    }
    // Read before the item is moved into the queue, which takes its bytes away.
    const std::size_t size = item.bytes.size();
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // With a limit of 1000 and 900 bytes waiting, an item of 100 is queued and one of 101 ends
        // the recording. Dropping that item and going on would leave a gap in the file.
        if (!writerFailed && queuedBytes + size <= queueLimit)
        {
            queuedBytes += size;
            fileBytes += size;
            queue.push_back(std::move(item));
            queueChanged.notify_one();
            return;
        }
    }
    // Reached only after the block above has released queueMutex, which StopWith locks again.
    StopWith("the disk is too slow, " + std::to_string(queuedBytes + size) +
             " bytes would wait to be written");
}

void MatchRecorder::StopWith(const std::string& reason)
{
    // Only stops new items: what is already queued is still written.
    recording = false;
    std::lock_guard<std::mutex> lock(queueMutex);
    // The writer's own reason, when it has one, is the first cause.
    if (!writerFailed)
    {
        ownReason = reason;
    }
}

void MatchRecorder::Stop()
{
    if (recording)
    {
        // Needs recording to be still true, or Push would drop the last chunk.
        FlushChunk();
    }
    recording = false;
    if (writer == nullptr)
    {
        return;
    }
    {
        std::lock_guard<std::mutex> lock(queueMutex);
        // Set under the mutex, so the writer cannot miss it between testing its condition and
        // going to sleep.
        stopping = true;
        queueChanged.notify_one();
    }
    // Blocks until the writer has emptied the queue or failed.
    Platform::JoinThread(writer);
    // Makes a further Stop return early, as when the destructor runs after an explicit one.
    writer = nullptr;
}

bool MatchRecorder::TakeStopReason(std::string& reason)
{
    // The reason is handed out once; later calls return false.
    if (stopReported)
    {
        return false;
    }
    std::lock_guard<std::mutex> lock(queueMutex);
    if (writerFailed)
    {
        reason = writerReason;
    }
    else if (!ownReason.empty())
    {
        reason = ownReason;
    }
    else
    {
        return false;
    }
    recording = false;
    stopReported = true;
    return true;
}

void MatchRecorder::WriterLoop(void* self)
{
    static_cast<MatchRecorder*>(self)->Write();
}

void MatchRecorder::Write()
{
    for (;;)
    {
        Item item;
        {
            std::unique_lock<std::mutex> lock(queueMutex);
            queueChanged.wait(lock, [this] { return stopping || !queue.empty(); });
            // stopping alone does not end the loop: the queue must be empty too, so everything
            // queued before Stop is written.
            if (queue.empty())
            {
                break;
            }
            // The item is taken out under the lock but written after it is released, so Push does
            // not wait for the disk. From here on its bytes no longer count against queueLimit.
            item = std::move(queue.front());
            queue.pop_front();
            queuedBytes -= item.bytes.size();
        }
        std::string reason;
        bool written = true;
        if (item.newFile)
        {
            written = BeginFile(item, reason);
        }
        if (written &&
            !Platform::RecordFileWrite(file, item.bytes.data(), item.bytes.size(), reason))
        {
            reason = "cannot write " + filePath + ": " + reason;
            written = false;
        }
        if (!written)
        {
            std::lock_guard<std::mutex> lock(queueMutex);
            // Push refuses items from now on and Tick ends the recording when it sees the flag.
            // The thread itself ends here, so Stop can still join it.
            writerFailed = true;
            writerReason = reason;
            queue.clear();
            queuedBytes = 0;
            break;
        }
        if (item.newFile)
        {
            // Waits until the new file's opening is written, so a file that fails to start costs
            // no older recording.
            RemoveOldFiles();
        }
    }
    Platform::RecordFileClose(file);
    file = nullptr;
}

bool MatchRecorder::BeginFile(const Item& item, std::string& reason)
{
    Platform::RecordFileClose(file);
    file = nullptr;
    std::error_code error;
    // An existing folder is no error here.
    std::filesystem::create_directories(RecordPath(settings.folder), error);
    if (error)
    {
        reason = "cannot make the folder " + settings.folder + ": " + error.message();
        return false;
    }
    // After the last attempt of the same second in the folder, never in a
    // gap that removed files left: names must sort as the files were begun.
    const std::string first = FileName(item.startTime, port, 1);
    const std::string stamp = first.substr(std::string(kPrefix).size(), 15);
    unsigned long last = 0;
    for (std::filesystem::directory_iterator it(RecordPath(settings.folder), error), end;
         !error && it != end; it.increment(error))
    {
        std::string itsStamp;
        unsigned long attempt = 0;
        if (ParseRecordingName(it->path().filename().u8string(), std::to_string(port), itsStamp,
                               attempt) &&
            itsStamp == stamp)
        {
            // With attempts 2 and 3 left in the folder, last is 3 and the search below starts at
            // 4.
            last = std::max(last, attempt);
        }
    }
    for (int attempt = static_cast<int>(last) + 1; attempt < static_cast<int>(last) + 1000;
         ++attempt)
    {
        const std::string path =
            settings.folder + Platform::kPathSeparator + FileName(item.startTime, port, attempt);
        bool exists = false;
        std::string problem;
        file = Platform::RecordFileCreate(path, exists, problem);
        if (file != nullptr)
        {
            filePath = path;
            return true;
        }
        // Only a name already taken is worth another attempt; any other failure would most likely
        // meet the next name too, so it ends the search.
        if (!exists)
        {
            reason = "cannot create " + path + ": " + problem;
            return false;
        }
    }
    reason = "no free name for a recording in " + settings.folder;
    return false;
}

// Runs on the writer thread. Only names that parse for this port are counted or removed, so
// recordings of other ports and other files stay.
void MatchRecorder::RemoveOldFiles()
{
    const std::string portText = std::to_string(port);
    struct Found
    {
        std::string stamp;
        unsigned long attempt;
        std::filesystem::path path;
    };
    std::vector<Found> found;
    std::error_code error;
    for (std::filesystem::directory_iterator it(RecordPath(settings.folder), error), end;
         !error && it != end; it.increment(error))
    {
        Found recording;
        if (ParseRecordingName(it->path().filename().u8string(), portText, recording.stamp,
                               recording.attempt))
        {
            recording.path = it->path();
            found.push_back(std::move(recording));
        }
    }
    if (found.size() <= settings.keep)
    {
        return;
    }
    // Stamps have a fixed width, so they sort as text; attempts are compared as numbers, which
    // puts 10 after 9.
    std::sort(found.begin(), found.end(),
              [](const Found& a, const Found& b)
              { return a.stamp != b.stamp ? a.stamp < b.stamp : a.attempt < b.attempt; });
    // 12 files with 10 to keep leave 2 to remove, oldest first. Passing over the current file does
    // not use up one of them.
    std::size_t extra = found.size() - settings.keep;
    for (std::size_t index = 0; index < found.size() && extra > 0; ++index)
    {
        // The file being written stays, even if a clock set back made an
        // older name look newer.
        if (found[index].path == RecordPath(filePath))
        {
            continue;
        }
        // A removal that fails still counts; the file is found again when the next one begins.
        std::filesystem::remove(found[index].path, error);
        --extra;
    }
}
