# The seven tracks go into the library's read-only data byte for byte; the music library
# encodes them from there.
foreach(n RANGE 1 7)
  dorvatak_embed(dorvatak_lib dorvatak_klasik_${n} ${PROJECT_SOURCE_DIR}/tracks/klasik-${n}.mp3)
endforeach()
