# cmake -DMODULE=<bundle's .so> -P BundleSymbols.cmake: the module carries all 96 panel pictures and none
# of JUCE's plug-in hosting (plug-in list, scanner, VST3 format), which only the tests and tools link.
find_program(NM nm REQUIRED)
execute_process(COMMAND "${NM}" -C "${MODULE}" OUTPUT_VARIABLE symbols RESULT_VARIABLE failed)
if(failed)
    message(FATAL_ERROR "nm cannot read ${MODULE}")
endif()

string(REGEX MATCHALL "[^\n]*(KnownPluginList::KnownPluginList|PluginDirectoryScanner|VST3PluginFormat)[^\n]*" hosting "${symbols}")
if(hosting)
    list(LENGTH hosting count)
    list(GET hosting 0 first)
    message(FATAL_ERROR "${MODULE} carries ${count} symbols of JUCE's plug-in hosting, such as ${first}")
endif()

string(REGEX MATCHALL "BinaryData::[A-Za-z0-9_]+_(png|jpg)\n" pictures "${symbols}")
list(LENGTH pictures count)
if(NOT count EQUAL 96)
    message(FATAL_ERROR "${MODULE} carries ${count} pictures instead of 96")
endif()
