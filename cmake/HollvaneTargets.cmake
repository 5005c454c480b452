# Shared target setup: JUCE's two builds, our warning and sanitizer policy, one helper per plug-in.

set(HV_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_processors)
# Modules whose code depends on plug-in hosting (juce_audio_processors) or modal loops (the others): compiled
# once per build of JUCE. The rest are compiled once for both.
set(HV_JUCE_BUILD_MODULES juce_events juce_gui_basics juce_gui_extra juce_audio_processors)
set(HV_JUCE_SHARED_MODULES ${HV_JUCE_MODULES})
list(REMOVE_ITEM HV_JUCE_SHARED_MODULES ${HV_JUCE_BUILD_MODULES})

set(HV_JUCE_DEFINITIONS
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    JUCE_REPORT_APP_USAGE=0)

# JUCE's module targets bring the sources of every module they depend on along. hv_juce_settings is their
# headers and settings without any source.
add_library(hv_juce_settings INTERFACE)
add_library(hv_juce_module_links INTERFACE)
foreach(module IN LISTS HV_JUCE_MODULES)
    get_target_property(includes juce::${module} INTERFACE_INCLUDE_DIRECTORIES)
    get_target_property(definitions juce::${module} INTERFACE_COMPILE_DEFINITIONS)
    get_target_property(features juce::${module} INTERFACE_COMPILE_FEATURES)
    target_include_directories(hv_juce_settings SYSTEM INTERFACE ${includes})
    target_compile_definitions(hv_juce_settings INTERFACE ${definitions})
    target_compile_features(hv_juce_settings INTERFACE ${features})

    get_target_property(links juce::${module} INTERFACE_LINK_LIBRARIES)
    if(NOT links)
        set(links)
    endif()
    foreach(link IN LISTS links)
        # A module (another target with sources) is compiled where it is named, never brought in here.
        set(dependency_sources)
        if(TARGET ${link})
            get_target_property(dependency_sources ${link} INTERFACE_SOURCES)
        endif()
        string(REGEX REPLACE "^juce::" "" dependency "${link}")
        if(NOT dependency_sources)
            target_link_libraries(hv_juce_module_links INTERFACE ${link})
        elseif(NOT dependency IN_LIST HV_JUCE_MODULES)
            message(FATAL_ERROR "${module} needs the JUCE module ${dependency}: add it to HV_JUCE_MODULES")
        endif()
    endforeach()
endforeach()
target_compile_definitions(hv_juce_settings INTERFACE ${HV_JUCE_DEFINITIONS})

# hv_compile_juce_modules(target module...): the modules' own sources compiled into the target.
function(hv_compile_juce_modules target)
    foreach(module IN LISTS ARGN)
        get_target_property(sources juce::${module} INTERFACE_SOURCES)
        target_sources(${target} PRIVATE ${sources})
    endforeach()
    target_link_libraries(${target} PRIVATE hv_juce_settings hv_juce_module_links juce::juce_recommended_config_flags)
    target_compile_definitions(${target} PRIVATE JUCE_STANDALONE_APPLICATION=0)
    # A module's code comes as one object; in sections of their own, what a plug-in never calls (the
    # plug-in list and scanner, say) can be left out when it is linked.
    target_compile_options(${target} PRIVATE -ffunction-sections -fdata-sections)
    set_target_properties(${target} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

add_library(hv_juce_shared_modules OBJECT)
hv_compile_juce_modules(hv_juce_shared_modules ${HV_JUCE_SHARED_MODULES})

# hv_add_juce_build(name [definition...]): every module, the shared ones as compiled above, the others with
# the definitions, which the build's users see too.
function(hv_add_juce_build name)
    add_library(${name} STATIC $<TARGET_OBJECTS:hv_juce_shared_modules>)
    hv_compile_juce_modules(${name} ${HV_JUCE_BUILD_MODULES})
    if(ARGN)
        target_compile_definitions(${name} PUBLIC ${ARGN})
    endif()
    target_link_libraries(${name} PUBLIC hv_juce_settings)
    # Debian's JUCE attaches libpng/libjpeg to juce_add_* targets only; --as-needed would drop them.
    if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
        target_link_libraries(${name} PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    endif()
endfunction()

# What the bundles link: no plug-in hosting and no modal loops, code a plug-in never runs.
hv_add_juce_build(hv_juce_plugin)
# What the tests, benchmarks and tools link: they load our bundles through JUCE's VST3 hosting and run the
# message loop for a while. Their own sources link it by name, for its definitions.
hv_add_juce_build(hv_juce JUCE_PLUGINHOST_VST3=1 JUCE_MODAL_LOOPS_PERMITTED=1)

# What our libraries use: JUCE's headers with the settings of neither build, so they cannot call plug-in
# hosting or a modal loop; whatever links them gets one build of JUCE, hv_juce_plugin in a plug-in bundle
# (HV_JUCE_PLUGIN set) and hv_juce everywhere else.
add_library(hv_juce_api INTERFACE)
target_link_libraries(hv_juce_api INTERFACE hv_juce_settings
    "$<LINK_ONLY:$<IF:$<BOOL:$<TARGET_PROPERTY:HV_JUCE_PLUGIN>>,hv_juce_plugin,hv_juce>>")

# Warnings and sanitizers apply to our own code only.
add_library(hv_code_policy INTERFACE)
target_compile_options(hv_code_policy INTERFACE -Wall -Wextra $<$<BOOL:${HV_WARNINGS_AS_ERRORS}>:-Werror>)
if(HV_SANITIZE)
    target_compile_options(hv_code_policy INTERFACE
        -fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g)
    target_link_options(hv_code_policy INTERFACE -fsanitize=address,undefined)
endif()

# hv_add_library(name SOURCES ... LINKS ...): one of our static libraries.
function(hv_add_library name)
    cmake_parse_arguments(ARG "" "" "SOURCES;LINKS" ${ARGN})
    add_library(${name} STATIC ${ARG_SOURCES})
    target_include_directories(${name} PUBLIC "${PROJECT_SOURCE_DIR}")
    target_link_libraries(${name} PUBLIC ${ARG_LINKS} PRIVATE hv_code_policy)
    set_target_properties(${name} PROPERTIES CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
endfunction()

# hv_add_plugin(target PRODUCT_NAME ... CODE ... SOURCES ... LINKS ...): one VST3 plug-in.
function(hv_add_plugin target)
    cmake_parse_arguments(ARG "" "PRODUCT_NAME;CODE" "SOURCES;LINKS" ${ARGN})
    juce_add_plugin(${target}
        PRODUCT_NAME "${ARG_PRODUCT_NAME}"
        COMPANY_NAME "Velloran Audio Productions"
        COMPANY_WEBSITE ""
        COMPANY_EMAIL ""
        VERSION 1.0.0
        PLUGIN_MANUFACTURER_CODE Velr
        PLUGIN_CODE ${ARG_CODE}
        FORMATS VST3
        IS_SYNTH FALSE
        NEEDS_MIDI_INPUT FALSE
        NEEDS_MIDI_OUTPUT FALSE
        IS_MIDI_EFFECT FALSE
        EDITOR_WANTS_KEYBOARD_FOCUS FALSE
        VST3_CATEGORIES Fx Filter Distortion
        COPY_PLUGIN_AFTER_BUILD FALSE)
    target_sources(${target} PRIVATE ${ARG_SOURCES})
    # JUCE's builds keep the modules' own links private, so the VST3 client needs the SDK headers named here.
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} hv_juce_plugin juce::juce_vst3_headers hv_code_policy)
    # The module itself is linked by JUCE's wrapper target, which must get the sanitizer runtime too.
    target_link_options(${target} INTERFACE $<TARGET_PROPERTY:hv_code_policy,INTERFACE_LINK_OPTIONS>)
    set_target_properties(${target}_VST3 PROPERTIES HV_JUCE_PLUGIN ON)
    target_link_options(${target}_VST3 PRIVATE -Wl,--gc-sections)
    # clang leaves a module's sanitizer symbols to the executable that loads it, which JUCE's
    # --no-undefined forbids; GCC links its shared runtime into the module instead.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (HV_SANITIZE OR HV_FUZZ))
        target_link_options(${target} INTERFACE -Wl,-z,undefs)
    endif()
endfunction()
