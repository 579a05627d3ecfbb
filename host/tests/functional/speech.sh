#!/usr/bin/env bash
# speech_synthesize answers with a WAV made by Open JTalk, without holding up
# the window, and says "音声合成を利用できません" when there is no engine.
source "$TREMORA_FUNCTIONAL_LIB"

export TREMORA_TEST_SCENARIO=speech TMPDIR="$WORK/tmp"
mkdir -p "$TMPDIR"
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page" log_has '[fixture] ready'

# The quick command, sent last, came back while both syntheses were running.
case "$(fixture_value speech-order)" in
  '["quick","speech-1","speech-2"]' | '["quick","speech-2","speech-1"]') ;;
  *) fail "answer order: $(fixture_value speech-order)" ;;
esac
for n in 1 2; do
  wav=$(fixture_value "speech-$n")
  node -e '
    const wav = JSON.parse(process.argv[1]);
    const ok = wav.riff === "RIFF" && wav.wave === "WAVE" && wav.format === 1 && wav.channels === 1 &&
      wav.bits === 16 && wav.sampleRate >= 16000 && wav.seconds > 0.5 && wav.peak > 3000;
    process.exit(ok ? 0 : 1);
  ' "$wav" || fail "speech-$n is not a spoken WAV: $wav"
done
# The engine was given the voice from the repository, written out of the executable.
cmp -s "$XDG_CACHE_HOME/dev.vellum.tremora/speech/tohoku-f01-neutral.htsvoice" \
  "$(dirname "$TREMORA_FUNCTIONAL_LIB")/../../../scripts/voice/htsvoice/tohoku-f01-neutral.htsvoice" ||
  fail "the voice in the cache is not the packaged one"
[ -z "$(ls -A "$TMPDIR")" ] || fail "scratch files left behind: $(ls -A "$TMPDIR")"
stop_app || fail "SIGTERM ended the application with status $?"

# No engine: the program path points nowhere.
export TREMORA_TEST_OPEN_JTALK="$WORK/no/open_jtalk"
start_app "$TREMORA_FIXTURE"
wait_for 120 "the fixture page without an engine" log_has '[fixture] ready'
for n in 1 2; do
  [ "$(fixture_value "speech-$n")" = '{"error":"音声合成を利用できません"}' ] ||
    fail "without an engine speech-$n gave $(fixture_value "speech-$n")"
done
stop_app || fail "SIGTERM ended the application with status $?"
echo "speech: ok"
