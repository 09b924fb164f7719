// Time limits in the tests only catch hangs. Each is scaled by the factor the whole suite reads,
// PEMBLO_TEST_TIME_SCALE (a whole number, default 1; tests/CMakeLists.txt hands it to every test, tools/test.sh
// raises it on a busy or small machine), so a slow machine makes a test wait longer, never fail.
const factor = Number.parseInt(process.env.PEMBLO_TEST_TIME_SCALE ?? "", 10);
const scale = factor >= 1 ? factor : 1;

// `ms` milliseconds times the factor.
export const timeLimit = (ms) => ms * scale;
