// hvlic-batch's output as a web TransformStream: bytes or strings in, in any
// chunks, Uint8Array chunks out, in memory bounded by the walk's buffers.
/* global hvlicOptions, hvlicChunkReader */
/* exported hvlicWebStreams */
function hvlicWebStreams(memory, walks) {
  function stream(options, name, isCsv) {
    const flags = walks.flags(hvlicOptions(options, name), name, isCsv);
    const reader = hvlicChunkReader(name);
    let walk = null;
    const enqueue = (controller) => (place, length) =>
      controller.enqueue(memory.bytes.slice(place, place + length));
    return new TransformStream({
      start() {
        walk = walks.open(isCsv ? walks.CSV : walks.JSONL, flags);
      },
      transform(chunk, controller) {
        try {
          walk.push(reader.bytes(chunk), enqueue(controller));
        } catch (error) {
          walk.close();
          throw error;
        }
      },
      flush(controller) {
        try {
          walk.push(reader.rest(), enqueue(controller));
          walk.end(enqueue(controller));
        } finally {
          walk.close();
        }
      },
      cancel() {
        walk.close();
      },
    });
  }

  return {
    jsonlStream: (options) => stream(options, "jsonlStream", false),
    csvStream: (options) => stream(options, "csvStream", true),
  };
}
