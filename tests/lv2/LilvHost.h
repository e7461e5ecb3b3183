#pragma once

#include <lilv/lilv.h>
#include <lv2/atom/atom.h>
#include <lv2/options/options.h>
#include <lv2/state/state.h>
#include <lv2/urid/urid.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

// What an LV2 host does around the built Corvalune.lv2, through liblilv: find
// the plug-in by its URI, instantiate it with the features it requires, drive
// its audio, control and atom ports, set parameters by patch:Set messages and
// save and restore its state.
namespace corvalune::lv2test
{
inline constexpr const char* pluginUri = "urn:plyx:corvalune";

// One lilv world over the folders in LV2_PATH, and the URID map every instance shares.
class LilvHost
{
public:
    static LilvHost& get();

    LilvWorld* world() const { return lilvWorld; }
    const LilvPlugin* findPlugin(const std::string& uri) const;
    LV2_URID map(const std::string& uri);
    const char* unmap(LV2_URID urid) const;
    LV2_URID_Map* mapFeature() { return &mapData; }
    LV2_URID_Unmap* unmapFeature() { return &unmapData; }

    // A node for a URI, freed by lilv when the returned holder goes.
    std::unique_ptr<LilvNode, void (*)(LilvNode*)> uri(const std::string& text) const;

private:
    LilvHost();
    ~LilvHost();

    LilvWorld* lilvWorld = nullptr;
    std::unordered_map<std::string, LV2_URID> ids;
    std::deque<std::string> names; // names[urid - 1]; a deque keeps the strings where they are
    LV2_URID_Map mapData{};
    LV2_URID_Unmap unmapData{};
};

// One running instance: stereo audio in and out, the control sequence in and
// out, latency, free-wheeling and enabled ports, all connected.
class Lv2Instance
{
public:
    Lv2Instance(double sampleRate, int maxBlock, bool freeWheeling = false);
    ~Lv2Instance();

    bool valid() const { return instance != nullptr; }
    const LilvPlugin* plugin() const { return lilvPlugin; }

    // Queues a patch:Set of the parameter (plain value) for the next run.
    void setParameter(const std::string& id, float plainValue);
    void setEnabled(bool on) { enabled = on ? 1.0f : 0.0f; }

    // Runs one block of up to maxBlock frames in place.
    void run(float* left, float* right, int frames);
    float latency() const { return latencyValue; }

    // The state as a host saves it in a session (Turtle text made by lilv), and back.
    std::string saveStateText();
    bool restoreStateText(const std::string& text);

    // The state interface called directly: what the plug-in stores, and what it
    // makes of one given property value when asked to restore.
    struct StoredProperty
    {
        std::string key;
        std::string typeUri;
        std::vector<char> value;
        uint32_t flags = 0;
    };
    std::vector<StoredProperty> storeProperties();
    LV2_State_Status restoreProperty(const std::string& key, const std::string& typeUri, const void* value,
                                     std::size_t size);

private:
    void writePatchSets();

    const LilvPlugin* lilvPlugin = nullptr;
    LilvInstance* instance = nullptr;
    int maxBlock = 0;
    int32_t maxBlockOption = 0;
    std::vector<LV2_Options_Option> options;
    std::vector<LV2_Feature> featureStorage;
    std::vector<const LV2_Feature*> features;

    std::vector<std::pair<LV2_URID, float>> pendingSets;
    std::vector<uint64_t> controlIn, controlOut; // aligned atom buffers
    std::vector<float> silence, discard;
    float latencyValue = -1.0f, freeWheel = 0.0f, enabled = 1.0f;
    uint32_t portIn = 0, portOut = 0;
};
} // namespace corvalune::lv2test
