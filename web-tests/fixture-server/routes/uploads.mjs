// Asset uploads: init hands out a presigned address on the fixture itself, the PUT
// stores the size, complete starts a scan that finishes after `model.uploads.scanPolls`
// status calls with `model.uploads.scanResult`; My uploads lists what is stored.
// Reference images (prompt attachments) answer with an address on the play host; a voice
// recording is "transcribed" to `model.uploads.transcription` and kept in `voiceNotes`.
import { fail, json } from '../fixture.mjs';

const KINDS = {
  image: ['png', 'jpg', 'jpeg', 'webp', 'gif', 'svg', 'bmp', 'tga', 'hdr', 'exr'],
  '3d': ['glb', 'gltf', 'fbx', 'obj', 'dae'],
  audio: ['mp3', 'wav', 'ogg', 'flac', 'aac'],
  video: ['mp4', 'webm'],
  font: ['ttf', 'otf', 'woff', 'woff2'],
  data: ['json', 'csv', 'txt', 'md'],
  archive: ['zip'],
};
const kindOf = (name) => {
  const ext = String(name).split('.').pop().toLowerCase();
  return Object.keys(KINDS).find((k) => KINDS[k].includes(ext)) ?? null;
};

export function createUploadState() {
  return {
    assets: [],
    nextId: 700,
    scanPolls: 1,
    scanResult: 'clean',
    referenceImages: [],
    limitBytes: 5 * 1024 ** 3,
    transcription: 'add a jump pad',
    voiceNotes: [],
  };
}

export default function registerUploads({ add, model }) {
  const state = () => (model.uploads ??= createUploadState());
  const mine = (ctx, id) => {
    const user = ctx.requireUser();
    const asset = state().assets.find((a) => a.id === Number(id) && a.owner_id === user.id);
    if (!asset) fail(404);
    return asset;
  };
  const view = ({ owner_id: _o, polls: _p, stored: _s, ...asset }) => asset;

  add('POST', '/api/games/upload-asset/init/', (ctx) => {
    const user = ctx.requireUser();
    const { filename, file_size } = ctx.body ?? {};
    if (typeof filename !== 'string' || !Number.isFinite(file_size))
      fail(400, { error: 'invalid', message: 'filename and file_size are required' });
    const kind = kindOf(filename);
    if (!kind) fail(400, { error: 'unsupported_type', message: 'Unsupported file type' });
    const s = state();
    const asset = {
      id: s.nextId++,
      owner_id: user.id,
      filename,
      size: file_size,
      asset_kind: kind,
      scan_status: 'pending',
      created_at: new Date().toISOString(),
      polls: 0,
      stored: false,
    };
    s.assets.push(asset);
    const host = ctx.headers.host ? `http://${ctx.headers.host}` : 'http://api.test';
    return {
      asset_id: asset.id,
      upload_url: `${host}/__storage/assets/${asset.id}/`,
      required_headers: { 'content-type': ctx.body.content_type ?? 'application/octet-stream' },
    };
  });

  add('PUT', '/__storage/assets/:id/', (ctx) => {
    const asset = state().assets.find((a) => a.id === Number(ctx.params.id));
    if (!asset) fail(404);
    asset.stored = true;
    asset.authorization = ctx.headers.authorization ?? null;
    return json(200, '');
  });

  add('POST', '/api/games/upload-asset/complete/', (ctx) => {
    const asset = mine(ctx, ctx.body?.asset_id);
    if (!asset.stored) fail(400, { error: 'not_uploaded', message: 'The file has not arrived' });
    asset.scan_status = state().scanPolls === 0 ? state().scanResult : 'scanning';
    return view(asset);
  });

  add('GET', '/api/games/upload-asset/:id/status/', (ctx) => {
    const asset = mine(ctx, ctx.params.id);
    asset.polls += 1;
    if (asset.scan_status === 'scanning' && asset.polls >= state().scanPolls) asset.scan_status = state().scanResult;
    return view(asset);
  });

  add('DELETE', '/api/games/upload-asset/:id/', (ctx) => {
    const asset = mine(ctx, ctx.params.id);
    if (asset.in_use) fail(409, { error: 'asset_in_use', message: 'The asset is attached to a queued message' });
    state().assets = state().assets.filter((a) => a !== asset);
    return json(204);
  });

  add('GET', '/api/games/my-assets/', (ctx) => {
    const user = ctx.requireUser();
    const limit = Math.max(1, Math.min(100, Number(ctx.query.limit ?? 100) || 100));
    const offset = Math.max(0, Number(ctx.query.offset ?? 0) || 0);
    const wanted = ctx.query.status === 'stored' ? (a) => a.stored : (a) => a.scan_status === (ctx.query.status ?? 'clean');
    const all = state()
      .assets.filter((a) => a.owner_id === user.id && wanted(a))
      .sort((a, b) => b.id - a.id);
    const used = all.reduce((n, a) => n + a.size, 0);
    return {
      results: all.slice(offset, offset + limit).map(view),
      count: all.length,
      usage: { used_bytes: used, limit_bytes: state().limitBytes },
    };
  });

  add('POST', '/api/games/upload-reference-image/', (ctx) => {
    ctx.requireUser();
    const text = typeof ctx.body === 'string' ? ctx.body : '';
    const type = /name="reference_type"\r?\n\r?\n([a-z]+)/.exec(text)?.[1] ?? null;
    if (!type) fail(400, { error: 'Missing reference type.' });
    const s = state();
    const id = s.referenceImages.length + 1;
    s.referenceImages.push({ type, bytes: text.length });
    return { image_url: `https://play.korvel.example/references/${type}-${id}.webp` };
  });

  add('POST', '/api/games/transcribe-voice/', (ctx) => {
    ctx.requireUser();
    const text = typeof ctx.body === 'string' ? ctx.body : '';
    const part = /name="audio"; filename="([^"]+)"\r?\nContent-Type: ([^\r\n]+)\r?\n\r?\n/.exec(text);
    const language = /name="language"\r?\n\r?\n([A-Za-z-]+)/.exec(text)?.[1] ?? null;
    if (!part || !language) fail(400, { error: 'Send the recording and its language.' });
    const bytes = text.length - part.index - part[0].length;
    state().voiceNotes.push({ filename: part[1], type: part[2], language, bytes });
    return { transcription: state().transcription };
  });
}
