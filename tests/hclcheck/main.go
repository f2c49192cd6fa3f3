// hclcheck reads Terraform files written by the zone-file conversion and
// reports, as one JSON document, what a Terraform reader would object to and
// the values it would read.
//
//	hclcheck a.tf b.tf > report.json
//	hclcheck DIR > report.json    # every *.tf of DIR, by name
package main

import (
	"bytes"
	"encoding/json"
	"fmt"
	"os"
	"path/filepath"
	"sort"

	"github.com/hashicorp/hcl/v2"
	"github.com/hashicorp/hcl/v2/hclsyntax"
	"github.com/hashicorp/hcl/v2/hclwrite"
	"github.com/zclconf/go-cty/cty"
)

type block struct {
	Type   string                 `json:"type"`
	Labels []string               `json:"labels"`
	Attrs  map[string]interface{} `json:"attrs"`
}

type report struct {
	File      string   `json:"file"`
	Problems  []string `json:"problems"`
	Canonical bool     `json:"canonical"`
	Blocks    []block  `json:"blocks"`
}

// plain reports whether the expression is a literal, a template of literal
// parts only, or a tuple of those: nothing Terraform would evaluate.
func plain(e hclsyntax.Expression) bool {
	switch x := e.(type) {
	case *hclsyntax.LiteralValueExpr:
		return true
	case *hclsyntax.TemplateExpr:
		for _, p := range x.Parts {
			if _, ok := p.(*hclsyntax.LiteralValueExpr); !ok {
				return false
			}
		}
		return true
	case *hclsyntax.TupleConsExpr:
		for _, item := range x.Exprs {
			if !plain(item) {
				return false
			}
		}
		return true
	}
	return false
}

func toJSON(v cty.Value) interface{} {
	switch {
	case v.IsNull():
		return nil
	case v.Type() == cty.String:
		return v.AsString()
	case v.Type() == cty.Bool:
		return v.True()
	case v.Type() == cty.Number:
		return v.AsBigFloat().String()
	case v.Type().IsTupleType() || v.Type().IsListType():
		out := []interface{}{}
		for it := v.ElementIterator(); it.Next(); {
			_, e := it.Element()
			out = append(out, toJSON(e))
		}
		return out
	}
	return fmt.Sprintf("<%s>", v.Type().FriendlyName())
}

func check(path string) report {
	r := report{File: path, Problems: []string{}, Blocks: []block{}}
	src, err := os.ReadFile(path)
	if err != nil {
		r.Problems = append(r.Problems, err.Error())
		return r
	}
	file, diags := hclsyntax.ParseConfig(src, path, hcl.InitialPos)
	for _, d := range diags {
		r.Problems = append(r.Problems, d.Error())
	}
	if diags.HasErrors() {
		return r
	}
	r.Canonical = bytes.Equal(hclwrite.Format(src), src)
	body := file.Body.(*hclsyntax.Body)
	for name := range body.Attributes {
		r.Problems = append(r.Problems, fmt.Sprintf("top-level attribute %s", name))
	}
	seen := map[string]bool{}
	zones := map[string]bool{}
	for _, b := range body.Blocks {
		if b.Type == "resource" && len(b.Labels) == 2 && b.Labels[0] == "zarvok_dns_zone" {
			zones[b.Labels[1]] = true
		}
	}
	for _, b := range body.Blocks {
		out := block{Type: b.Type, Labels: b.Labels, Attrs: map[string]interface{}{}}
		if b.Type != "resource" || len(b.Labels) != 2 {
			r.Problems = append(r.Problems, fmt.Sprintf("%s: block %s with %d labels", b.Range(), b.Type, len(b.Labels)))
		}
		for _, l := range b.Labels {
			if !hclsyntax.ValidIdentifier(l) {
				r.Problems = append(r.Problems, fmt.Sprintf("%s: label %q is no identifier", b.Range(), l))
			}
		}
		key := fmt.Sprintf("%q", b.Labels)
		if seen[key] {
			r.Problems = append(r.Problems, fmt.Sprintf("%s: duplicate block %s", b.Range(), key))
		}
		seen[key] = true
		for _, nb := range b.Body.Blocks {
			r.Problems = append(r.Problems, fmt.Sprintf("%s: nested block %s", nb.Range(), nb.Type))
		}
		for name, a := range b.Body.Attributes {
			if name == "zone_id" {
				t, ok := a.Expr.(*hclsyntax.ScopeTraversalExpr)
				ref := ""
				if ok && len(t.Traversal) == 3 {
					root, _ := t.Traversal[0].(hcl.TraverseRoot)
					zone, _ := t.Traversal[1].(hcl.TraverseAttr)
					id, _ := t.Traversal[2].(hcl.TraverseAttr)
					if root.Name == "zarvok_dns_zone" && zones[zone.Name] && id.Name == "id" {
						ref = zone.Name
					}
				}
				if ref == "" {
					r.Problems = append(r.Problems, fmt.Sprintf("%s: zone_id is no reference to a declared zone's id", a.Range()))
				}
				out.Attrs[name] = ref
				continue
			}
			if !plain(a.Expr) {
				r.Problems = append(r.Problems, fmt.Sprintf("%s: %s is no plain literal", a.Range(), name))
				continue
			}
			v, d := a.Expr.Value(nil)
			if d.HasErrors() {
				r.Problems = append(r.Problems, d.Error())
				continue
			}
			out.Attrs[name] = toJSON(v)
		}
		r.Blocks = append(r.Blocks, out)
	}
	return r
}

func main() {
	reports := []report{}
	for _, arg := range os.Args[1:] {
		paths := []string{arg}
		if st, err := os.Stat(arg); err == nil && st.IsDir() {
			paths, _ = filepath.Glob(filepath.Join(arg, "*.tf"))
			sort.Strings(paths)
		}
		for _, path := range paths {
			reports = append(reports, check(path))
		}
	}
	enc := json.NewEncoder(os.Stdout)
	enc.SetEscapeHTML(false)
	if err := enc.Encode(reports); err != nil {
		fmt.Fprintln(os.Stderr, err)
		os.Exit(1)
	}
}
