/*
 * Checks what the built bundle declares to an LV2 host, read through lilv without running any
 * audio. It covers discovery by URI, the required features and the state extension, the exact port
 * symbols and the bypass designation, each parameter's label, range and default, and the chamber
 * scale points. It then runs a real instance to check the reported latency. Helpers wrap lilv
 * queries so that nodes are freed automatically and unordered node lists compare as sets.
 */
#include "lv2/Lv2Fixture.h"

#include <lv2/buf-size/buf-size.h>
#include <lv2/core/lv2.h>
#include <lv2/patch/patch.h>

#include <set>

using namespace corvalune::lv2test;

namespace
{
constexpr const char* rdfsLabel = "http://www.w3.org/2000/01/rdf-schema#label";
constexpr const char* rdfValue = "http://www.w3.org/1999/02/22-rdf-syntax-ns#value";

using Node = std::unique_ptr<LilvNode, void (*)(LilvNode*)>;

// Returns the first object of the subject and predicate, or an empty holder when there is none,
// which callers test as false.
Node get(const LilvNode* subject, const char* predicate)
{
    auto& host = LilvHost::get();
    return {lilv_world_get(host.world(), subject, host.uri(predicate).get(), nullptr), lilv_node_free};
}

// A set makes the comparison independent of lilv's order and collapses duplicates.
std::set<std::string> uris(const LilvNodes* nodes)
{
    std::set<std::string> result;
    LILV_FOREACH(nodes, i, nodes)
    result.insert(lilv_node_as_string(lilv_nodes_get(nodes, i)));
    return result;
}

// Uses EXPECT rather than ASSERT because a fatal assertion cannot return a value; each caller
// asserts on the result.
const LilvPlugin* builtPlugin()
{
    const auto* plugin = LilvHost::get().findPlugin(pluginUri);
    EXPECT_NE(plugin, nullptr) << pluginUri << " not found in " << CORVALUNE_LV2_DIR;
    return plugin;
}
} // namespace

TEST(Lv2Bundle, IsFoundByItsUriWithTheFeaturesAndPortsItDeclares)
{
    const auto* plugin = builtPlugin();
    ASSERT_NE(plugin, nullptr);
    EXPECT_TRUE(lilv_plugin_verify(plugin));

    Node name(lilv_plugin_get_name(plugin), lilv_node_free);
    EXPECT_STREQ(lilv_node_as_string(name.get()), "Corvalune");
    EXPECT_TRUE(
        juce::String(lilv_node_as_uri(lilv_plugin_get_bundle_uri(plugin))).endsWith("/Corvalune.lv2/"));

    // Required, not merely supported: the host also offers unmap, but the bundle must not demand
    // it, and must demand exactly these three.
    LilvNodes* required = lilv_plugin_get_required_features(plugin);
    EXPECT_EQ(uris(required),
              (std::set<std::string>{LV2_URID__map, LV2_OPTIONS__options, LV2_BUF_SIZE__boundedBlockLength}));
    lilv_nodes_free(required);
    EXPECT_TRUE(lilv_plugin_has_extension_data(plugin, LilvHost::get().uri(LV2_STATE__interface).get()));

    // Stereo audio, the control sequences, and the three designated controls; no other control ports.
    std::set<std::string> symbols;
    for (uint32_t i = 0; i < lilv_plugin_get_num_ports(plugin); ++i)
        symbols.insert(
            lilv_node_as_string(lilv_port_get_symbol(plugin, lilv_plugin_get_port_by_index(plugin, i))));
    EXPECT_EQ(symbols, (std::set<std::string>{"audio_in_1", "audio_in_2", "audio_out_1", "audio_out_2", "in",
                                              "out", "latency", "freeWheeling", "enabled"}));
    // Finds the input port designated lv2:enabled, which a host wires to its own bypass switch.
    const auto* enabled =
        lilv_plugin_get_port_by_designation(plugin, LilvHost::get().uri(LV2_CORE__InputPort).get(),
                                            LilvHost::get().uri(LV2_CORE_PREFIX "enabled").get());
    ASSERT_NE(enabled, nullptr) << "the host's bypass switch";
    EXPECT_STREQ(lilv_node_as_string(lilv_port_get_symbol(plugin, enabled)), "enabled");
    // Only confirms that a latency port is declared; ReportsNoLatency checks the value.
    EXPECT_TRUE(lilv_plugin_has_latency(plugin));
}

// Each parameter is an LV2 parameter named by the plug-in's URI and the
// parameter's ID, with the processor's range and default; the chamber's scale
// points carry the plain choice index, as a host sends it back.
TEST(Lv2Bundle, ParametersAreTheProcessorsWithTheirRangesAndDefaults)
{
    const auto* plugin = builtPlugin();
    ASSERT_NE(plugin, nullptr);
    lilv_plugin_get_num_ports(plugin); // loads the plug-in's data files
    auto& host = LilvHost::get();
    const auto self = host.uri(pluginUri);

    struct Expected
    {
        const char* id;
        double minimum, maximum, defaultValue;
    };
    // Plain ranges, as a host sees them; the state tests convert these to normalised values.
    const Expected expected[] = {
        {"chamber", 0, 9, 0}, {"stretch", 0.1, 2, 1}, {"predelay", 0, 1, 0}, {"dryWet", 0, 1, 0.5},
        {"input", -20, 6, 0}, {"bypass", 0, 1, 0},    {"preEQ", 0, 5, 0},
    };

    // Every parameter must be listed as patch:writable on the plug-in, and no others, since the
    // set comparison is exact.
    LilvNodes* writable =
        lilv_world_find_nodes(host.world(), self.get(), host.uri(LV2_PATCH__writable).get(), nullptr);
    std::set<std::string> expectedUris;
    for (const auto& e : expected)
        expectedUris.insert(std::string(pluginUri) + ":" + e.id);
    EXPECT_EQ(uris(writable), expectedUris);
    lilv_nodes_free(writable);

    for (const auto& e : expected)
    {
        SCOPED_TRACE(e.id);
        const auto parameter = host.uri(std::string(pluginUri) + ":" + e.id);
        const auto label = get(parameter.get(), rdfsLabel);
        const auto minimum = get(parameter.get(), LV2_CORE__minimum);
        const auto maximum = get(parameter.get(), LV2_CORE__maximum);
        const auto defaultValue = get(parameter.get(), LV2_CORE__default);
        ASSERT_TRUE(label && minimum && maximum && defaultValue);
        EXPECT_STREQ(lilv_node_as_string(label.get()), e.id);
        EXPECT_NEAR(lilv_node_as_float(minimum.get()), e.minimum, 1e-6);
        EXPECT_NEAR(lilv_node_as_float(maximum.get()), e.maximum, 1e-6);
        EXPECT_NEAR(lilv_node_as_float(defaultValue.get()), e.defaultValue, 1e-6);
    }

    const char* chambers[] = {
        "Beautiful Smooth Chamber", "Thick Smooth Chamber", "Classic Chamber", "Old Mid-Range Chamber",
        "Bright Sun Chamber",       "Main Studio Room",     "Reflective Room", "Small Dry Room",
        "Deep Lush Plate",          "Digital Buddha"};
    const auto chamber = host.uri(std::string(pluginUri) + ":chamber");
    LilvNodes* points =
        lilv_world_find_nodes(host.world(), chamber.get(), host.uri(LV2_CORE__scalePoint).get(), nullptr);
    std::map<int, std::string> labelByValue;
    LILV_FOREACH(nodes, i, points)
    {
        const auto* point = lilv_nodes_get(points, i);
        const auto value = get(point, rdfValue);
        const auto label = get(point, rdfsLabel);
        ASSERT_TRUE(value && label);
        const float plain = lilv_node_as_float(value.get());
        // A host sends the scale point's value back as the plain parameter value, so it must be a
        // whole choice index such as 6.0, not a normalised fraction such as 0.667.
        EXPECT_EQ(plain, std::round(plain))
            << lilv_node_as_string(label.get()) << " is not at a choice index";
        labelByValue[static_cast<int>(std::lround(plain))] = lilv_node_as_string(label.get());
    }
    lilv_nodes_free(points);
    // Ten distinct indices are required; two points on the same index would leave fewer map
    // entries.
    ASSERT_EQ(labelByValue.size(), 10u);
    for (int i = 0; i < 10; ++i)
        EXPECT_EQ(labelByValue[i], chambers[i]) << "index " << i;
}

TEST(Lv2Bundle, ReportsNoLatency)
{
    // The latency port starts at -1 on the host side, so after two runs a reading of 0 shows the
    // plug-in wrote it.
    Lv2Instance instance(48000.0, 256);
    ASSERT_TRUE(instance.valid());
    runSilence(instance, 2);
    EXPECT_EQ(instance.latency(), 0.0f);
}
