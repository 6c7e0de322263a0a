# Tests make their own Ogg files with the same encoder the track generator uses.
target_link_libraries(music_tests PRIVATE brantivo_vorbis_writer)
