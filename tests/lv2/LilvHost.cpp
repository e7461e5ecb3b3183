/*
 * Host-side scaffolding for tests that drive the Corvalune LV2 build through liblilv. A single
 * LilvHost owns the lilv world and a URID map and unmap that every Lv2Instance shares, so URIDs
 * forged by the tests and those seen by the plug-in agree. An Lv2Instance looks the plug-in up by
 * its URI, instantiates it with the map, unmap, options and bounded-block features, connects its
 * ports and activates it. Parameter changes are queued and only reach the plug-in as patch:Set
 * atoms written into the control input at the start of the next run. State goes either through
 * lilv's Turtle session text or straight through the plug-in's state interface.
 */
#include "lv2/LilvHost.h"

#include <lv2/atom/forge.h>
#include <lv2/buf-size/buf-size.h>
#include <lv2/patch/patch.h>

#include <cstdlib>
#include <cstring>

namespace corvalune::lv2test
{
// The function-local static is built on the first call, which loads the lilv world, and lives
// until program exit.
LilvHost& LilvHost::get()
{
    static LilvHost host;
    return host;
}

// Private, so get() is the only way to obtain the host; mapData and unmapData point back at it.
LilvHost::LilvHost()
{
    mapData.handle = this;
    // Captureless lambdas convert to the plain C function pointers that LV2_URID_Map expects; the
    // handle carries the host.
    mapData.map = [](LV2_URID_Map_Handle handle, const char* uri)
    { return static_cast<LilvHost*>(handle)->map(uri); };
    unmapData.handle = this;
    unmapData.unmap = [](LV2_URID_Unmap_Handle handle, LV2_URID urid)
    { return static_cast<const LilvHost*>(handle)->unmap(urid); };

    // Discovery the way hosts do it: every bundle in LV2_PATH (the tests point it at the build tree).
    lilvWorld = lilv_world_new();
    // Until this has run, findPlugin finds nothing, because lilv knows no bundles.
    lilv_world_load_all(lilvWorld);
}

LilvHost::~LilvHost()
{
    lilv_world_free(lilvWorld);
}

// Returns null when no bundle in LV2_PATH declares the URI; the temporary node is freed when this
// returns.
const LilvPlugin* LilvHost::findPlugin(const std::string& text) const
{
    const auto node = uri(text);
    return lilv_plugins_get_by_uri(lilv_world_get_all_plugins(lilvWorld), node.get());
}

// URIDs are handed out in first-seen order starting at 1, since LV2 reserves 0. For example,
// mapping a new URI when names already holds 4 entries pushes it as names[4] and returns 5, and
// mapping that URI again returns 5 from ids.
LV2_URID LilvHost::map(const std::string& uri)
{
    if (const auto it = ids.find(uri); it != ids.end())
        return it->second;
    names.push_back(uri);
    const auto urid = static_cast<LV2_URID>(names.size());
    ids.emplace(uri, urid);
    return urid;
}

// Inverse of map: URID 5 reads names[4]. Zero or any URID that was never issued gives nullptr.
const char* LilvHost::unmap(LV2_URID urid) const
{
    return urid >= 1 && urid <= names.size() ? names[urid - 1].c_str() : nullptr;
}

std::unique_ptr<LilvNode, void (*)(LilvNode*)> LilvHost::uri(const std::string& text) const
{
    return {lilv_new_uri(lilvWorld, text.c_str()), lilv_node_free};
}

namespace
{
// Capacity of each atom port buffer: 64 KiB, or 8192 uint64_t elements.
constexpr std::size_t atomBufferBytes = 64 * 1024;

// Returns UINT32_MAX when the plug-in has no port with that symbol.
uint32_t portIndex(const LilvPlugin* plugin, const char* symbol)
{
    auto& host = LilvHost::get();
    LilvNode* node = lilv_new_string(host.world(), symbol);
    const LilvPort* port = lilv_plugin_get_port_by_symbol(plugin, node);
    lilv_node_free(node);
    return port != nullptr ? lilv_port_get_index(plugin, port) : UINT32_MAX;
}
} // namespace

// If the plug-in is not found or fails to instantiate, the constructor returns early and leaves
// instance null, so valid() reports false. Callers must check it before running.
Lv2Instance::Lv2Instance(double sampleRate, int maxBlockIn, bool freeWheeling)
    : maxBlock(maxBlockIn), maxBlockOption(maxBlockIn), freeWheel(freeWheeling ? 1.0f : 0.0f)
{
    auto& host = LilvHost::get();
    lilvPlugin = host.findPlugin(pluginUri);
    if (lilvPlugin == nullptr)
        return;

    const LV2_URID intType = host.map(LV2_ATOM__Int);
    // Both entries point at the same int32_t, so the plug-in sees one block length as its bound.
    // The zeroed entry terminates the list.
    options = {
        {LV2_OPTIONS_INSTANCE, 0, host.map(LV2_BUF_SIZE__maxBlockLength), sizeof(int32_t), intType,
         &maxBlockOption},
        {LV2_OPTIONS_INSTANCE, 0, host.map(LV2_BUF_SIZE__minBlockLength), sizeof(int32_t), intType,
         &maxBlockOption},
        {LV2_OPTIONS_INSTANCE, 0, 0, 0, 0, nullptr},
    };
    // Pointers into featureStorage are taken only after it is fully assigned, so they stay valid
    // as long as it is not resized. boundedBlockLength carries no data.
    featureStorage = {
        {LV2_URID__map, host.mapFeature()},
        {LV2_URID__unmap, host.unmapFeature()},
        {LV2_OPTIONS__options, options.data()},
        {LV2_BUF_SIZE__boundedBlockLength, nullptr},
    };
    for (auto& f : featureStorage)
        features.push_back(&f);
    // LV2 requires the feature array to end with a null pointer.
    features.push_back(nullptr);

    instance = lilv_plugin_instantiate(lilvPlugin, sampleRate, features.data());
    if (instance == nullptr)
        return;

    // uint64_t elements give the 8-byte alignment that atoms need.
    controlIn.assign(atomBufferBytes / sizeof(uint64_t), 0);
    controlOut.assign(atomBufferBytes / sizeof(uint64_t), 0);
    silence.assign(static_cast<std::size_t>(maxBlock), 0.0f);
    discard.assign(static_cast<std::size_t>(maxBlock), 0.0f);
    portIn = portIndex(lilvPlugin, "in");
    portOut = portIndex(lilvPlugin, "out");
    // The control sequences, latency, freeWheeling and enabled ports stay connected for the life
    // of the instance. The audio ports are connected in run instead.
    lilv_instance_connect_port(instance, portIn, controlIn.data());
    lilv_instance_connect_port(instance, portOut, controlOut.data());
    lilv_instance_connect_port(instance, portIndex(lilvPlugin, "latency"), &latencyValue);
    lilv_instance_connect_port(instance, portIndex(lilvPlugin, "freeWheeling"), &freeWheel);
    lilv_instance_connect_port(instance, portIndex(lilvPlugin, "enabled"), &enabled);
    lilv_instance_activate(instance);
}

Lv2Instance::~Lv2Instance()
{
    if (instance != nullptr)
    {
        lilv_instance_deactivate(instance);
        lilv_instance_free(instance);
    }
}

void Lv2Instance::setParameter(const std::string& id, float plainValue)
{
    pendingSets.emplace_back(LilvHost::get().map(std::string(pluginUri) + ":" + id), plainValue);
}

// Builds one atom sequence in controlIn: for each queued change, a patch:Set object at frame 0
// whose patch:property is the parameter URID and whose patch:value is a float. The queue is then
// cleared, so a change is sent once.
void Lv2Instance::writePatchSets()
{
    auto& host = LilvHost::get();
    LV2_Atom_Forge forge;
    lv2_atom_forge_init(&forge, host.mapFeature());
    lv2_atom_forge_set_buffer(&forge, reinterpret_cast<uint8_t*>(controlIn.data()), atomBufferBytes);
    LV2_Atom_Forge_Frame sequence;
    lv2_atom_forge_sequence_head(&forge, &sequence, 0);
    for (const auto& [property, value] : pendingSets)
    {
        LV2_Atom_Forge_Frame object;
        lv2_atom_forge_frame_time(&forge, 0);
        lv2_atom_forge_object(&forge, &object, 0, host.map(LV2_PATCH__Set));
        lv2_atom_forge_key(&forge, host.map(LV2_PATCH__property));
        lv2_atom_forge_urid(&forge, property);
        lv2_atom_forge_key(&forge, host.map(LV2_PATCH__value));
        lv2_atom_forge_float(&forge, value);
        lv2_atom_forge_pop(&forge, &object);
    }
    lv2_atom_forge_pop(&forge, &sequence);
    pendingSets.clear();

    // The output sequence is empty space the plug-in may fill.
    auto* out = reinterpret_cast<LV2_Atom*>(controlOut.data());
    // Following the LV2 convention for output atom ports, the host marks the buffer as a Chunk
    // whose size is the free capacity. This must be redone before every run, because the plug-in
    // overwrites the header with what it writes.
    out->type = host.map(LV2_ATOM__Chunk);
    out->size = static_cast<uint32_t>(atomBufferBytes - sizeof(LV2_Atom));
}

// The patch sets are written first, so changes queued since the last call take effect in this
// block.
void Lv2Instance::run(float* left, float* right, int frames)
{
    writePatchSets();
    const char* symbols[] = {"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2"};
    // Inputs and outputs share the caller's buffers, so the block is processed in place and left
    // and right hold the result. frames must not exceed maxBlock.
    float* buffers[] = {left, right, left, right};
    for (int i = 0; i < 4; ++i)
        lilv_instance_connect_port(instance, portIndex(lilvPlugin, symbols[i]), buffers[i]);
    lilv_instance_run(instance, static_cast<uint32_t>(frames));
}

namespace
{
struct PortValues
{
    std::unordered_map<std::string, float> values;
    float scratch = 0.0f;
};

// lilv callback for port values: it returns a pointer to the float kept in PortValues for a known
// symbol. Any other port is reported as absent, with size and type set to 0.
const void* portValue(const char* symbol, void* userData, uint32_t* size, uint32_t* type)
{
    auto* values = static_cast<PortValues*>(userData);
    const auto it = values->values.find(symbol);
    if (it == values->values.end())
    {
        *size = 0;
        *type = 0;
        return nullptr;
    }
    *size = sizeof(float);
    *type = LilvHost::get().map(LV2_ATOM__Float);
    return &it->second;
}
} // namespace

// Saves the plug-in's properties plus the freeWheeling and enabled port values as Turtle under a
// fixed subject URI. Returns an empty string when lilv cannot make a state.
std::string Lv2Instance::saveStateText()
{
    auto& host = LilvHost::get();
    PortValues ports;
    ports.values = {{"freeWheeling", freeWheel}, {"enabled", enabled}};
    LilvState* state = lilv_state_new_from_instance(
        lilvPlugin, instance, host.mapFeature(), nullptr, nullptr, nullptr, nullptr, portValue, &ports,
        LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE, features.data());
    if (state == nullptr)
        return {};
    char* text = lilv_state_to_string(host.world(), host.mapFeature(), host.unmapFeature(), state,
                                      "urn:corvalune-test:session-state", nullptr);
    std::string result = text != nullptr ? text : "";
    lilv_free(text);
    lilv_state_free(state);
    return result;
}

// Returns false only when the text cannot be parsed. Otherwise the state, including its port
// values, is applied to the running instance.
bool Lv2Instance::restoreStateText(const std::string& text)
{
    auto& host = LilvHost::get();
    LilvState* state = lilv_state_new_from_string(host.world(), host.mapFeature(), text.c_str());
    if (state == nullptr)
        return false;
    lilv_state_restore(state, instance, nullptr, nullptr, 0, features.data());
    lilv_state_free(state);
    return true;
}

// Calls the plug-in's save directly. The store callback copies each property and turns its key and
// type URIDs back into URI strings. Returns an empty list when the plug-in has no state interface.
std::vector<Lv2Instance::StoredProperty> Lv2Instance::storeProperties()
{
    std::vector<StoredProperty> stored;
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    if (iface == nullptr)
        return stored;
    const auto store = [](LV2_State_Handle handle, uint32_t key, const void* value, size_t size,
                          uint32_t type, uint32_t flags) -> LV2_State_Status
    {
        auto& host = LilvHost::get();
        const auto* bytes = static_cast<const char*>(value);
        static_cast<std::vector<StoredProperty>*>(handle)->push_back(
            {host.unmap(key), host.unmap(type), std::vector<char>(bytes, bytes + size), flags});
        return LV2_STATE_SUCCESS;
    };
    iface->save(lilv_instance_get_handle(instance), store, &stored, LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE,
                features.data());
    return stored;
}

// Offers the plug-in exactly one property. Its retrieve callback answers only for that key and
// returns null for every other key, so the plug-in sees them as missing. The result is whatever
// status the plug-in's restore returns, or ERR_UNKNOWN when it has no state interface.
LV2_State_Status Lv2Instance::restoreProperty(const std::string& key, const std::string& typeUri,
                                              const void* value, std::size_t size)
{
    const auto* iface = static_cast<const LV2_State_Interface*>(
        lilv_instance_get_extension_data(instance, LV2_STATE__interface));
    if (iface == nullptr)
        return LV2_STATE_ERR_UNKNOWN;
    struct Offered
    {
        LV2_URID key, type;
        const void* value;
        std::size_t size;
    } offered{LilvHost::get().map(key), LilvHost::get().map(typeUri), value, size};
    const auto retrieve = [](LV2_State_Handle handle, uint32_t key, size_t* size, uint32_t* type,
                             uint32_t* flags) -> const void*
    {
        const auto* o = static_cast<const Offered*>(handle);
        if (key != o->key)
            return nullptr;
        *size = o->size;
        *type = o->type;
        *flags = LV2_STATE_IS_POD | LV2_STATE_IS_PORTABLE;
        return o->value;
    };
    return iface->restore(lilv_instance_get_handle(instance), retrieve, &offered, 0, features.data());
}
} // namespace corvalune::lv2test
