/*
 * Serves reads and writes through one cursor over the public byte vector. The data constructor
 * fills the vector from the caller's bytes, or it starts empty for a plug-in to write into. The
 * caller reads the vector back once the plug-in is done. Reads stop at the end of the data; writes
 * grow the vector; seek may move the cursor anywhere at or after zero, including past the end.
 */
#pragma once

// A chunk in memory as a host hands it to a plug-in, or takes one from it.

#include <pluginterfaces/base/ibstream.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace hosttest
{
    // A stream over bytes in memory that tells its size, as hosts' streams do: JUCE's wrapper then
    // reads the chunk into a buffer of exactly that size. It lives on the caller's stack, so
    // reference counts do nothing.
    class ChunkStream final : public Steinberg::IBStream,
                              public Steinberg::ISizeableStream
    {
    public:
        ChunkStream() = default;
        // Copies the caller's bytes, so the source may go away once the stream is built; the
        // cursor starts at 0.
        ChunkStream (const void* data, size_t size)
            : bytes (static_cast<const char*> (data), static_cast<const char*> (data) + size) {}

        Steinberg::tresult PLUGIN_API queryInterface (const Steinberg::TUID iid, void** object) override
        {
            // FUnknown is answered with the IBStream base, since the class has two FUnknown bases
            // and the pointer must come from one of them.
            if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::IBStream_iid)
                || Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::FUnknown_iid))
            {
                *object = static_cast<Steinberg::IBStream*> (this);
                return Steinberg::kResultOk;
            }
            if (Steinberg::FUnknownPrivate::iidEqual (iid, Steinberg::ISizeableStream_iid))
            {
                *object = static_cast<Steinberg::ISizeableStream*> (this);
                return Steinberg::kResultOk;
            }
            *object = nullptr;
            return Steinberg::kNoInterface;
        }

        // Counts stay at 1 and nothing is ever deleted through them, matching the stack lifetime.
        Steinberg::uint32 PLUGIN_API addRef() override { return 1; }
        Steinberg::uint32 PLUGIN_API release() override { return 1; }

        Steinberg::tresult PLUGIN_API read (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesRead) override
        {
            // Bytes left, clamped to the request: with 10 bytes, position 7 and numBytes 5 this
            // gives clamp(3, 0, 5) = 3. A cursor past the end makes the remainder negative, and a
            // negative request makes the upper bound 0; both give 0.
            const auto count = std::clamp<Steinberg::int64> ((Steinberg::int64) bytes.size() - position, 0, std::max (numBytes, 0));
            if (count > 0)
                std::memcpy (buffer, bytes.data() + position, (size_t) count);
            // At or past the end a read still returns kResultOk with 0 bytes read, which is how
            // the reader sees the end.
            position += count;
            if (numBytesRead != nullptr)
                *numBytesRead = (Steinberg::int32) count;
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API write (void* buffer, Steinberg::int32 numBytes, Steinberg::int32* numBytesWritten) override
        {
            if (numBytes < 0)
                return Steinberg::kInvalidArgument;
            // Writing past the end leaves a gap that resize fills with zeros: 4 bytes, position 6
            // and 3 bytes written give end 9, with bytes 4 and 5 zero.
            const auto end = (size_t) position + (size_t) numBytes;
            bytes.resize (std::max (bytes.size(), end));
            std::memcpy (bytes.data() + position, buffer, (size_t) numBytes);
            position = (Steinberg::int64) end;
            if (numBytesWritten != nullptr)
                *numBytesWritten = numBytes;
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API seek (Steinberg::int64 pos, Steinberg::int32 mode, Steinberg::int64* result) override
        {
            // Any mode other than current or end is taken as from the start.
            const Steinberg::int64 base = mode == kIBSeekCur ? position : mode == kIBSeekEnd ? (Steinberg::int64) bytes.size() : 0;
            // A target before the start is refused and the cursor stays where it was; targets past
            // the end are allowed.
            if (base + pos < 0)
                return Steinberg::kInvalidArgument;
            position = base + pos;
            if (result != nullptr)
                *result = position;
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API tell (Steinberg::int64* pos) override
        {
            if (pos == nullptr)
                return Steinberg::kInvalidArgument;
            *pos = position;
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API getStreamSize (Steinberg::int64& size) override
        {
            // The whole buffer's size, wherever the cursor is.
            size = (Steinberg::int64) bytes.size();
            return Steinberg::kResultOk;
        }

        Steinberg::tresult PLUGIN_API setStreamSize (Steinberg::int64 size) override
        {
            // A negative size empties the vector. The cursor is not moved, so it may now lie past
            // the end and later reads return nothing.
            bytes.resize ((size_t) std::max<Steinberg::int64> (size, 0));
            return Steinberg::kResultOk;
        }

        std::vector<char> bytes;

    private:
        // Shared by read, write, seek and tell; it may exceed bytes.size() after a seek or a
        // shrink.
        Steinberg::int64 position = 0;
    };
}
