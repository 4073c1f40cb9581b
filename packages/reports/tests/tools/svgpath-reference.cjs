// Reads {"paths": [d...], "transforms": [text...]} on standard input and prints what npm
// svgpath makes of them: each path made absolute with its arcs as cubic curves, and each
// transform list as the matrix [a b c d e f] it applies.
'use strict'
const path = require('path')
const svgpath = require(path.join(__dirname, '../../fonts/node_modules/svgpath'))

let input = ''
process.stdin.on('data', (c) => { input += c })
process.stdin.on('end', () => {
  const job = JSON.parse(input)
  const paths = job.paths.map((d) => {
    const p = svgpath(d)
    if (p.err) return { err: p.err }
    return p.abs().unarc().segments
  })
  const transforms = job.transforms.map((t) => {
    const p = svgpath('M0 0L1 0L0 1').transform(t)
    p.toString() // evaluates the transform stack
    const s = p.segments
    const e = s[0][1]; const f = s[0][2]
    return [s[1][1] - e, s[1][2] - f, s[2][1] - e, s[2][2] - f, e, f]
  })
  process.stdout.write(JSON.stringify({ paths, transforms }))
})
