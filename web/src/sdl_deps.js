// SDL2's audio calls these from its inline JavaScript, where the linker cannot see them.
mergeInto(LibraryManager.library, {
  hexodus_sdl_deps__deps: ['$autoResumeAudioContext', '$dynCall'],
  hexodus_sdl_deps: function () {},
});
