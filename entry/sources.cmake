# The entry point the host calls, and the export list that names it alone.
set(KELVORIN_ENTRY_PORTABLE entry/PluginMain.cpp)
set(KELVORIN_ENTRY_EXPORTS entry/Kelvorin.def)
