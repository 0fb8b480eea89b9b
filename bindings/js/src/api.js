// The package's calls over the module's exports.
function hvlicApi(exports) {
  const memory = hvlicMemory(exports);
  const walks = hvlicWalks(memory);
  const { decode, LicenseError } = hvlicLicenses(memory);
  const { make } = hvlicMaker(memory);
  const { jsonl, csv } = hvlicBatch(memory, walks);
  const { jsonlStream, csvStream } = hvlicWebStreams(memory, walks);
  const version = memory.cString(exports.hvlic_version());
  return { decode, jsonl, csv, jsonlStream, csvStream, make, LicenseError, version };
}
