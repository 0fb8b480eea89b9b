// hvlic-batch's output as a Node.js stream.Transform: what
// createReadStream(...).pipe() and stream.pipeline() take. Bytes or strings
// in, in any chunks, Buffer chunks out, in memory bounded by the walk's
// buffers.
/* global hvlicOptions, hvlicChunkReader */
/* exported hvlicNodeStreams */
function hvlicNodeStreams(memory, walks, Transform) {
  function transform(options, name, isCsv) {
    const flags = walks.flags(hvlicOptions(options, name), name, isCsv);
    const reader = hvlicChunkReader(name);
    const walk = walks.open(isCsv ? walks.CSV : walks.JSONL, flags);
    return new Transform({
      transform(chunk, encoding, callback) {
        try {
          walk.push(reader.bytes(chunk), (place, length) =>
            this.push(Buffer.from(memory.bytes.subarray(place, place + length))));
        } catch (error) {
          walk.close();
          callback(error);
          return;
        }
        callback();
      },
      flush(callback) {
        const emit = (place, length) =>
          this.push(Buffer.from(memory.bytes.subarray(place, place + length)));
        try {
          walk.push(reader.rest(), emit);
          walk.end(emit);
        } catch (error) {
          callback(error);
          return;
        } finally {
          walk.close();
        }
        callback();
      },
      destroy(error, callback) {
        walk.close();
        callback(error);
      },
    });
  }

  return {
    jsonlTransform: (options) => transform(options, "jsonlTransform", false),
    csvTransform: (options) => transform(options, "csvTransform", true),
  };
}
