# lirko_registry_defaults(OUT_VAR EXEDIR): the text of registry-defaults.txt, the
# read-only settings file beside a program, giving Exedir (the folder that holds
# skins/ and help/) and MidiDir, where the song dialog opens until the user has
# chosen a song elsewhere: the demo songs. Used at configure time for the build
# tree and at install time.
function(lirko_registry_defaults out_var exedir)
  string(REPLACE "\\" "\\\\" exedir "${exedir}")
  string(REPLACE "\"" "\\\"" exedir "${exedir}")
  set(${out_var}
    "lirko-registry 1\nkey \"HKEY_LOCAL_MACHINE\\\\SOFTWARE\\\\Brevald\\\\Lirko\"\nvalue \"Exedir\" REG_SZ \"${exedir}\"\nvalue \"MidiDir\" REG_SZ \"${exedir}/demo/\"\n"
    PARENT_SCOPE)
endfunction()
