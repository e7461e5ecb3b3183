/*
 * Opens the built bundle's shared library with dlopen and walks its VST3 factory by hand.
 * LoadedModule owns the library handle and the factory pointer: it calls the module's entry before
 * asking for the factory, and on destruction it releases the factory before the module's exit and
 * dlclose. One test checks the factory info and both class infos against IDs rebuilt with classId.
 * The other creates the audio component from its ID and reads its program list through IUnitInfo.
 */
#include "BundleFixture.h"

#include <pluginterfaces/base/ipluginbase.h>
#include <pluginterfaces/vst/ivstcomponent.h>
#include <pluginterfaces/vst/ivstunits.h>

#include <dlfcn.h>

#include <array>
#include <cstring>

// Reads the bundle's factory directly through the VST3 interfaces, as a host's
// scanner does, without any of JUCE's hosting code in between.
namespace
{
using namespace Steinberg;

// Packs a and b in big-endian order, followed by the first four bytes of c and then of d; a =
// 0xABCDEF01 fills bytes 0 to 3 with AB CD EF 01. Both strings must hold at least four bytes.
std::array<unsigned char, 16> classId(std::uint32_t a, std::uint32_t b, const char* c, const char* d)
{
    std::array<unsigned char, 16> id{};
    const std::uint32_t words[] = {a, b};
    for (int w = 0; w < 2; ++w)
        for (int i = 0; i < 4; ++i)
            id[static_cast<size_t>(w * 4 + i)] = static_cast<unsigned char>(words[w] >> (24 - 8 * i));
    std::memcpy(id.data() + 8, c, 4);
    std::memcpy(id.data() + 12, d, 4);
    return id;
}

struct LoadedModule
{
    void* handle = nullptr;
    IPluginFactory* factory = nullptr;

    LoadedModule()
    {
        const auto so = builtBundle().getChildFile("Contents/x86_64-linux/Corvalune.so");
        // RTLD_NOW resolves every symbol at load time, and RTLD_LOCAL keeps the library's symbols
        // out of lookups made by other libraries.
        handle = dlopen(so.getFullPathName().toRawUTF8(), RTLD_NOW | RTLD_LOCAL);
        if (handle == nullptr)
            return;
        using ModuleEntry = bool (*)(void*);
        // ModuleEntry runs before the factory is requested; if either symbol is missing, the
        // fields stay null for the tests to assert on.
        if (auto entry = reinterpret_cast<ModuleEntry>(dlsym(handle, "ModuleEntry")))
            entry(handle);
        using GetFactory = IPluginFactory* (*)();
        if (auto get = reinterpret_cast<GetFactory>(dlsym(handle, "GetPluginFactory")))
            factory = get();
    }

    // The factory is released while its code is still mapped, and ModuleExit runs before dlclose
    // unmaps the library.
    ~LoadedModule()
    {
        if (factory != nullptr)
            factory->release();
        if (handle != nullptr)
        {
            using ModuleExit = bool (*)();
            if (auto exit = reinterpret_cast<ModuleExit>(dlsym(handle, "ModuleExit")))
                exit();
            dlclose(handle);
        }
    }
};

TEST(Factory, ClassInfosIdentifyThePlugin)
{
    LoadedModule module;
    ASSERT_NE(module.handle, nullptr) << dlerror();
    ASSERT_NE(module.factory, nullptr);

    PFactoryInfo factoryInfo{};
    ASSERT_EQ(module.factory->getFactoryInfo(&factoryInfo), kResultOk);
    EXPECT_STREQ(factoryInfo.vendor, "Plyx");
    EXPECT_STREQ(factoryInfo.url, "");
    EXPECT_STREQ(factoryInfo.email, "");
    EXPECT_EQ(factoryInfo.flags, 16);

    IPluginFactory2* factory2 = nullptr;
    // queryInterface adds a reference, which the release at the end of the test gives back.
    ASSERT_EQ(module.factory->queryInterface(IPluginFactory2_iid, reinterpret_cast<void**>(&factory2)),
              kResultOk);
    ASSERT_NE(factory2, nullptr);

    struct ExpectedClass
    {
        const char* category;
        std::array<unsigned char, 16> cid;
    };
    const ExpectedClass expected[] = {
        {"Audio Module Class", classId(0xABCDEF01, 0x9182FAEB, "Plyx", "ChRe")},
        {"Component Controller Class", classId(0xABCDEF01, 0x1234ABCD, "Plyx", "ChRe")},
    };
    // Class 0 must be the audio component and class 1 its controller, each with its own ID.
    ASSERT_EQ(factory2->countClasses(), 2);
    for (int i = 0; i < 2; ++i)
    {
        PClassInfo2 info{};
        ASSERT_EQ(factory2->getClassInfo2(i, &info), kResultOk);
        SCOPED_TRACE(info.category);
        EXPECT_STREQ(info.category, expected[i].category);
        EXPECT_EQ(std::memcmp(info.cid, expected[i].cid.data(), 16), 0) << "class ID";
        EXPECT_STREQ(info.name, "Corvalune");
        EXPECT_STREQ(info.vendor, "Plyx");
        EXPECT_STREQ(info.version, "1.0.4");
        EXPECT_STREQ(info.subCategories, "Fx|Reverb");
        EXPECT_STREQ(info.sdkVersion, "VST 3.7.2");
        EXPECT_EQ(info.cardinality, PClassInfo::kManyInstances);
        EXPECT_EQ(info.classFlags, 0u);
    }
    factory2->release();
}

// Validators read the factory program's name through the component's unit info.
TEST(Factory, TheOneFactoryProgramIsNamedDefault)
{
    LoadedModule module;
    ASSERT_NE(module.factory, nullptr) << dlerror();
    const auto cid = classId(0xABCDEF01, 0x9182FAEB, "Plyx", "ChRe");
    Vst::IComponent* component = nullptr;
    // Creates the component from the same ID listed for class 0 and initialises it with no host
    // context.
    ASSERT_EQ(module.factory->createInstance(reinterpret_cast<FIDString>(cid.data()), Vst::IComponent::iid,
                                             reinterpret_cast<void**>(&component)),
              kResultOk);
    ASSERT_NE(component, nullptr);
    ASSERT_EQ(component->initialize(nullptr), kResultOk);

    Vst::IUnitInfo* units = nullptr;
    // units holds its own reference, released before the component is terminated and released.
    ASSERT_EQ(component->queryInterface(Vst::IUnitInfo::iid, reinterpret_cast<void**>(&units)), kResultOk);
    ASSERT_EQ(units->getProgramListCount(), 1);
    Vst::ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(0, list), kResultTrue);
    EXPECT_EQ(list.programCount, 1);
    Vst::String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, 0, name), kResultTrue);
    // String128 holds UTF-16 code units, converted here so the name can be compared as a JUCE
    // string.
    EXPECT_EQ(juce::String(
                  juce::CharPointer_UTF16(reinterpret_cast<const juce::CharPointer_UTF16::CharType*>(name))),
              "Default");

    units->release();
    component->terminate();
    component->release();
}
} // namespace
