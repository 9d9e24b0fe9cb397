# Makes a JPEG of a deterministic picture with Pillow and decodes it again
# with Pillow: writes the JPEG and the decoded RGB rows (top row first), and
# prints {"width": w, "height": h}.
# Arguments: jpeg-path rgb-path width height
import json
import sys

from PIL import Image

jpeg_path, rgb_path = sys.argv[1], sys.argv[2]
width, height = int(sys.argv[3]), int(sys.argv[4])
picture = Image.new("RGB", (width, height))
picture.putdata([((x * 7 + y) % 256, (y * 5) % 256, (x * y) % 256) for y in range(height) for x in range(width)])
picture.save(jpeg_path, "JPEG", quality=90)
with Image.open(jpeg_path) as decoded:
    decoded = decoded.convert("RGB")
    with open(rgb_path, "wb") as out:
        out.write(decoded.tobytes())
    print(json.dumps({"width": decoded.width, "height": decoded.height}))
