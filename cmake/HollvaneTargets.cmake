# Shared target setup: JUCE compiled once, our warning and sanitizer policy, one helper per plug-in.

set(HV_JUCE_MODULES
    juce_core juce_events juce_data_structures juce_graphics juce_gui_basics juce_gui_extra
    juce_audio_basics juce_audio_processors)

set(HV_JUCE_DEFINITIONS
    JUCE_VST3_CAN_REPLACE_VST2=0
    JUCE_DISPLAY_SPLASH_SCREEN=0
    JUCE_WEB_BROWSER=0
    JUCE_USE_CURL=0
    # The host-level tests load our bundles through JUCE's VST3 hosting; one JUCE build serves both.
    JUCE_PLUGINHOST_VST3=1
    JUCE_MODAL_LOOPS_PERMITTED=1
    JUCE_REPORT_APP_USAGE=0)

# JUCE's modules, compiled once and linked by every plug-in, test and tool.
add_library(hv_juce STATIC)
foreach(module IN LISTS HV_JUCE_MODULES)
    target_link_libraries(hv_juce PRIVATE juce::${module})
    target_compile_definitions(hv_juce INTERFACE JUCE_MODULE_AVAILABLE_${module}=1)
endforeach()
target_link_libraries(hv_juce PRIVATE juce::juce_recommended_config_flags)
target_compile_definitions(hv_juce
    PUBLIC ${HV_JUCE_DEFINITIONS}
    PRIVATE JUCE_STANDALONE_APPLICATION=0
    INTERFACE JUCE_GLOBAL_MODULE_SETTINGS_INCLUDED=1 $<IF:$<CONFIG:Debug>,DEBUG=1 _DEBUG=1,NDEBUG=1 _NDEBUG=1>)
get_target_property(hv_juce_module_path juce::juce_core INTERFACE_JUCE_MODULE_PATH)
target_include_directories(hv_juce SYSTEM INTERFACE
    $<TARGET_PROPERTY:juce::juce_core,INTERFACE_INCLUDE_DIRECTORIES>)
# Debian's JUCE attaches libpng/libjpeg to juce_add_* targets only; --as-needed would drop them.
if(TARGET juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
    target_link_libraries(hv_juce PUBLIC juce::pkgconfig_JUCE_IMG_LINUX_DEPS)
endif()
set_target_properties(hv_juce PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON)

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
    # hv_juce keeps the modules private, so the VST3 client needs the SDK headers named here.
    target_link_libraries(${target} PRIVATE ${ARG_LINKS} hv_juce juce::juce_vst3_headers hv_code_policy)
    # The module itself is linked by JUCE's wrapper target, which must get the sanitizer runtime too.
    target_link_options(${target} INTERFACE $<TARGET_PROPERTY:hv_code_policy,INTERFACE_LINK_OPTIONS>)
    # clang leaves a module's sanitizer symbols to the executable that loads it, which JUCE's
    # --no-undefined forbids; GCC links its shared runtime into the module instead.
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang" AND (HV_SANITIZE OR HV_FUZZ))
        target_link_options(${target} INTERFACE -Wl,-z,undefs)
    endif()
endfunction()
