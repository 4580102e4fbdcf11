// Writes the demo run's stand-in video: a few seconds of GStreamer's test picture and tone as an
// H.264/AAC MP4, so that the fake node agent's "transcodes" copy a file any player opens.
//
//   make_demo_clip <output.mp4> [seconds]

#include <gst/gst.h>

#include <cstdio>
#include <string>

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_demo_clip <output.mp4> [seconds]\n");
    return 2;
  }
  gst_init(&argc, &argv);
  const int seconds = argc > 2 ? std::stoi(argv[2]) : 3;
  const std::string description =
      "videotestsrc num-buffers=" + std::to_string(seconds * 25) +
      " pattern=smpte ! video/x-raw,width=640,height=360,framerate=25/1 ! videoconvert ! openh264enc ! h264parse ! "
      "mp4mux name=mux ! filesink location=\"" + std::string(argv[1]) + "\" "
      "audiotestsrc num-buffers=" + std::to_string(seconds * 44100 / 1024) +
      " wave=sine freq=440 volume=0.1 ! audioconvert ! voaacenc ! aacparse ! mux.";
  GError* error = nullptr;
  GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
  if (pipeline == nullptr || error != nullptr) {
    std::fprintf(stderr, "make_demo_clip: %s\n", error != nullptr ? error->message : "no pipeline");
    return 1;
  }
  gst_element_set_state(pipeline, GST_STATE_PLAYING);
  GstBus* bus = gst_element_get_bus(pipeline);
  GstMessage* message = gst_bus_timed_pop_filtered(bus, 60 * GST_SECOND,
                                                   static_cast<GstMessageType>(GST_MESSAGE_EOS | GST_MESSAGE_ERROR));
  int status = 0;
  if (message == nullptr || GST_MESSAGE_TYPE(message) == GST_MESSAGE_ERROR) {
    std::fprintf(stderr, "make_demo_clip: the pipeline failed\n");
    status = 1;
  }
  if (message != nullptr) gst_message_unref(message);
  gst_object_unref(bus);
  gst_element_set_state(pipeline, GST_STATE_NULL);
  gst_object_unref(pipeline);
  return status;
}
