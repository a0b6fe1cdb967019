// Checks a GeoJSON file against RFC 7946 with @placemarkio/check-geojson; prints the number of
// features, or the problems found (exit status 1).
const fs = require("fs");
const { check } = require("@placemarkio/check-geojson");
try {
  const collection = check(fs.readFileSync(process.argv[2], "utf8"));
  console.log("features " + collection.features.length);
} catch (error) {
  console.log(error.message, JSON.stringify(error.issues || []));
  process.exit(1);
}
