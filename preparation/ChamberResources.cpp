/*
 * Maps a chamber index to its choice text and to the two embedded WAV files it is built from, and
 * gives a file's memory pages back to the system once they have been decoded. Every lookup checks
 * the index (and the side) first, and answers with nothing rather than reading past the table. The
 * table's order is the order of the choices, so an index taken from the chamber parameter selects
 * its row directly.
 */
#include "preparation/ChamberResources.h"

#include "BinaryData.h"

#include <cstdint>
#include <sys/mman.h>
#include <unistd.h>

namespace
{

// One table row: the choice text and the side files, indexed by side (0 for _L, 1 for _R).
struct Chamber
{
    const char* name;
    ChamberResource sides[2];
};

// The chamber order is the choice order; the stems are not in that order.
constexpr Chamber chambers[chamberCount] = {
    {"Beautiful Smooth Chamber",
     {{BinaryData::Chamber_Two_L_wav, BinaryData::Chamber_Two_L_wavSize},
      {BinaryData::Chamber_Two_R_wav, BinaryData::Chamber_Two_R_wavSize}}},
    {"Thick Smooth Chamber",
     {{BinaryData::Chamber_Five_L_wav, BinaryData::Chamber_Five_L_wavSize},
      {BinaryData::Chamber_Five_R_wav, BinaryData::Chamber_Five_R_wavSize}}},
    {"Classic Chamber",
     {{BinaryData::Chamber_Four_L_wav, BinaryData::Chamber_Four_L_wavSize},
      {BinaryData::Chamber_Four_R_wav, BinaryData::Chamber_Four_R_wavSize}}},
    {"Old Mid-Range Chamber",
     {{BinaryData::Chamber_One_L_wav, BinaryData::Chamber_One_L_wavSize},
      {BinaryData::Chamber_One_R_wav, BinaryData::Chamber_One_R_wavSize}}},
    {"Bright Sun Chamber",
     {{BinaryData::SunsetChamber_L_wav, BinaryData::SunsetChamber_L_wavSize},
      {BinaryData::SunsetChamber_R_wav, BinaryData::SunsetChamber_R_wavSize}}},
    {"Main Studio Room",
     {{BinaryData::RoomB_Far_2_L_wav, BinaryData::RoomB_Far_2_L_wavSize},
      {BinaryData::RoomB_Far_2_R_wav, BinaryData::RoomB_Far_2_R_wavSize}}},
    {"Reflective Room",
     {{BinaryData::RoomB_Far_1_L_wav, BinaryData::RoomB_Far_1_L_wavSize},
      {BinaryData::RoomB_Far_1_R_wav, BinaryData::RoomB_Far_1_R_wavSize}}},
    {"Small Dry Room",
     {{BinaryData::RoomB_Close_1_L_wav, BinaryData::RoomB_Close_1_L_wavSize},
      {BinaryData::RoomB_Close_1_R_wav, BinaryData::RoomB_Close_1_R_wavSize}}},
    {"Deep Lush Plate",
     {{BinaryData::Plate_1_L_wav, BinaryData::Plate_1_L_wavSize},
      {BinaryData::Plate_1_R_wav, BinaryData::Plate_1_R_wavSize}}},
    {"Digital Buddha",
     {{BinaryData::Quantec_L_wav, BinaryData::Quantec_L_wavSize},
      {BinaryData::Quantec_R_wav, BinaryData::Quantec_R_wavSize}}},
};

// The one range check that both lookups share.
bool isChamber(int chamberIndex)
{
    return chamberIndex >= 0 && chamberIndex < chamberCount;
}

} // namespace

ChamberResource getChamberResource(int chamberIndex, int side)
{
    // Out of range, the default resource has null data, so exists() is false for it.
    if (!isChamber(chamberIndex) || side < 0 || side > 1)
        return {};
    return chambers[chamberIndex].sides[side];
}

const char* getChamberName(int chamberIndex)
{
    return isChamber(chamberIndex) ? chambers[chamberIndex].name : nullptr;
}

void releaseChamberResourcePages(const ChamberResource& resource)
{
    // A missing or empty resource has no pages to give back.
    if (!resource.exists() || resource.size <= 0)
        return;
    const auto pageSize = static_cast<std::uintptr_t>(sysconf(_SC_PAGESIZE));
    const auto begin = reinterpret_cast<std::uintptr_t>(resource.data);
    const auto end = begin + static_cast<std::uintptr_t>(resource.size);
    // Rounds the start up and the end down to page boundaries. With 4096-byte pages, data at 5000
    // and size 10000 end at 15000, which gives 8192 and 12288, so only that one page is released.
    const auto firstPage = (begin + pageSize - 1) / pageSize * pageSize;
    const auto lastPage = end / pageSize * pageSize;
    // The pages are read-only file data never written to, so dropping them loses nothing.
    if (lastPage > firstPage)
        madvise(reinterpret_cast<void*>(firstPage), lastPage - firstPage, MADV_DONTNEED);
}
